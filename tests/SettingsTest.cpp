// The settings file reader, the age parser and the keep patterns, on tables
// of inputs.
#include "cleaner/KeepPatterns.h"
#include "cleaner/Settings.h"
#include "cleaner/UserFolders.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace belmarin {
namespace {

using std::chrono::seconds;

TEST(SettingsAge, ParsesTheWrittenForms)
{
    const struct {
        const char *text;
        std::optional<seconds> age;
    } cases[] = {
        {"0", seconds{0}},
        {"45s", seconds{45}},
        {"30m", seconds{1800}},
        {"12h", seconds{43200}},
        {"7d", seconds{604800}},
        {"2w", seconds{1209600}},
        {"0d", seconds{0}},
        {"5200w", seconds{5200LL * 604800}},
        {"", std::nullopt},
        {"7", std::nullopt},  // a number without a unit is ambiguous
        {"d", std::nullopt},
        {"-7d", std::nullopt},
        {"+7d", std::nullopt},
        {"7 d", std::nullopt},
        {"7D", std::nullopt},
        {"1d12h", std::nullopt},
        {"1.5h", std::nullopt},
        {"7days", std::nullopt},
        {"99999999999999999999d", std::nullopt},  // beyond any integer
        {"6000w", std::nullopt},                  // beyond a hundred years
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseAge(c.text), c.age) << '"' << c.text << '"';
}

struct SettingsCase {
    const char *text;
    std::int64_t minimumAge;
    std::vector<std::string> keep;
    std::vector<std::string> problems;  // each is a part of one reported line, in order
};

TEST(SettingsFile, AppliesGoodValuesAndIgnoresBadOnesWhole)
{
    const SettingsCase cases[] = {
        {"", 0, {}, {}},
        {"# only a comment\n; and another\n\n", 0, {}, {}},
        {"MinimumAge=7d\nKeep=*.lock\nKeep=build/**\n", 604800, {"*.lock", "build/**"}, {}},
        {"\xEF\xBB\xBF  MinimumAge = 12h \r\n\tKeep = my files/* \r\n", 43200, {"my files/*"}, {}},
        {"Keep=notes#1.txt\nKeep=a;b", 0, {"notes#1.txt", "a;b"}, {}},  // no comments after a value
        {"MinimumAge=7d\nMinimumAge=2w\n", 1209600, {}, {}},               // the last one counts
        {"MinimumAge=soon\nKeep=*.pid\n", 0, {"*.pid"}, {"conf:1: MinimumAge=soon: not an age"}},
        {"MinimumAge=7d\nMinimumAge=7 days\n", 604800, {}, {"conf:2:"}},
        {"Keep=/etc/*\nKeep=../x\nKeep=a//b\nKeep=\nKeep=ok\n", 0, {"ok"},
         {"conf:1: Keep=/etc/*: not a usable pattern", "conf:2:", "conf:3:", "conf:4:"}},
        {"MinAge=7d\n[Clean]\nMinimumAge\n", 0, {}, {"conf:1: MinAge=7d: unknown setting", "conf:2:", "conf:3:"}},
        {"minimumage=7d\n", 0, {}, {"unknown setting"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedSettings loaded = parseSettings(c.text, "conf");
        EXPECT_EQ(loaded.settings.minimumAge, seconds{c.minimumAge});
        EXPECT_EQ(loaded.settings.keep, c.keep);
        ASSERT_EQ(loaded.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_NE(loaded.problems[i].find(c.problems[i]), std::string::npos) << loaded.problems[i];
    }
}

TEST(SettingsFile, IsFoundBelowTheConfigFolderAndMayBeMissing)
{
    const test::ScratchDir scratch;
    const test::ScopedVariable configHome("XDG_CONFIG_HOME", scratch.path());
    EXPECT_EQ(settingsFilePath(), scratch / "belmarin/belmarin.conf");
    const LoadedSettings missing = loadSettings();
    EXPECT_TRUE(missing.problems.empty());
    EXPECT_EQ(missing.settings.minimumAge, seconds{0});
    EXPECT_TRUE(missing.settings.keep.empty());

    scratch.makeDir("belmarin");
    std::ofstream(scratch / "belmarin/belmarin.conf") << "MinimumAge=30m\nKeep=x/**\nMinimumAge=never\n";
    const LoadedSettings read = loadSettings();
    EXPECT_EQ(read.settings.minimumAge, seconds{1800});
    EXPECT_EQ(read.settings.keep, std::vector<std::string>{"x/**"});
    ASSERT_EQ(read.problems.size(), 1U);
    EXPECT_EQ(read.problems[0].rfind(scratch / "belmarin/belmarin.conf:3: ", 0), 0U) << read.problems[0];

    // A relative value is ignored, as the base directory rules say.
    configHome.set("relative/config");
    EXPECT_EQ(userConfigFolder(), homeFolders().front() + "/.config");
}

TEST(KeepPattern, MatchesWholePathsBelowTheFolder)
{
    const struct {
        const char *pattern;
        const char *path;
        bool matches;
    } cases[] = {
        {"*.lock", "a.lock", true},
        {"*.lock", "dir/a.lock", false},  // "*" stays within one name
        {"*.lock", "a.lock.bak", false},
        {"*", "anything", true},
        {"*", "a/b", false},
        {"dir/*", "dir/a", true},
        {"dir/*", "dir/a/b", false},
        {"dir/*", "dir", false},
        {"**", "a/b/c", true},
        {"**.lock", "a/b/c.lock", true},
        {"**/*.pid", "x.pid", true},  // "**/" may stand for no folder
        {"**/*.pid", "a/b/x.pid", true},
        {"**/*.pid", "a/b/x.pidx", false},
        {"build/**", "build/a/b", true},
        {"build/**", "builds/a", false},
        {"a/**/z", "a/z", true},
        {"a/**/z", "a/b/c/z", true},
        {"a/**/z", "a/bz", false},
        {"cache/", "cache", true},  // a trailing "/" is dropped
        {"x*y*z", "xaaybbz", true},
        {"x*y*z", "xaay/bbz", false},
        {"名字*", "名字.txt", true},
        {"**a**a**a**a**a**b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // stays fast
        {"exact", "exact", true},
        {"exact", "exactly", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesKeepPattern(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
}

TEST(KeepPattern, AKeptFolderKeepsAllItHolds)
{
    const KeepPatterns patterns({"keep", "*.lock", "deep/**/mark"});
    EXPECT_TRUE(patterns.keeps("keep"));
    EXPECT_TRUE(patterns.keeps("keep/a/b/c.txt"));
    EXPECT_TRUE(patterns.keeps("x.lock"));
    EXPECT_TRUE(patterns.keeps("deep/1/2/mark/inside"));
    EXPECT_FALSE(patterns.keeps("keeper/a"));
    EXPECT_FALSE(patterns.keeps("dir/x.lock"));
    EXPECT_FALSE(patterns.keeps("deep/1/2/marker"));
    EXPECT_FALSE(KeepPatterns().keeps("anything"));
}

TEST(KeepPattern, RefusesPatternsThatCouldNeverMatch)
{
    for (const char *bad : {"", "/abs", "a//b", "./a", "a/../b", "..", "a/."})
        EXPECT_TRUE(keepPatternProblem(bad).has_value()) << bad;
    for (const char *good : {"a", "a/", "**", "*.tmp", "a/**/b", ".hidden", "..x"})
        EXPECT_FALSE(keepPatternProblem(good).has_value()) << good;
}

// The same patterns under both systems' rules: Windows paths come with "\\"
// and its names ignore case; POSIX keeps both as they are.
TEST(KeepPattern, FollowsTheSystemsSeparatorsAndCase)
{
    constexpr PathRules posix{false, false};
    constexpr PathRules windows{true, true};
    const struct {
        const char *pattern;
        const char *path;
        bool onPosix;
        bool onWindows;
    } cases[] = {
        {"sub/**", "sub\\deep\\file", false, true},
        {"sub\\**", "sub\\deep\\file", true, true},  // on POSIX one odd name, matched as it is
        {"sub\\**", "sub/deep/file", false, true},
        {"keepme", "KeepMe\\inside.txt", false, true},
        {"*.LOCK", "dir\\a.lock", false, false},  // "*" still stays within one name
        {"**/*.LOCK", "dir\\a.lock", false, true},
        {"Cache/*", "cache/x", false, true},
        {"keepme", "keepme/inside.txt", true, true},
        {"keepme", "keepmeNot", false, false},
        {"dir\\name", "dir\\name", true, true},  // one odd name on POSIX, a folder and a name on Windows
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeepPatterns({c.pattern}, posix).keeps(c.path), c.onPosix) << c.pattern << " on " << c.path;
        EXPECT_EQ(KeepPatterns({c.pattern}, windows).keeps(c.path), c.onWindows) << c.pattern << " on " << c.path;
    }
    for (const char *bad : {"\\abs", "C:\\x", "c:x", "a\\\\b", "a\\..\\b", ".\\a"}) {
        EXPECT_TRUE(keepPatternProblem(bad, windows).has_value()) << bad;
        EXPECT_FALSE(keepPatternProblem(bad, posix).has_value()) << bad;
    }
}

}  // namespace
}  // namespace belmarin
