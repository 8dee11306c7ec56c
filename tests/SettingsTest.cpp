// The settings file reader, the age parser and the keep patterns, on tables
// of inputs.
#include "cleaner/KeepPatterns.h"
#include "cleaner/Settings.h"
#include "cleaner/WholeFolders.h"
#include "platform/UserFolders.h"
#include "tests/platform/OtherUser.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <span>
#include <tuple>
#include <fstream>

namespace belmarin {
namespace {

using std::chrono::seconds;

TEST(SettingsAge, ReadsSystemdTimeSpans)
{
    constexpr std::int64_t kDay = 24 * 3600;
    const struct {
        const char *text;
        std::optional<seconds> age;
    } cases[] = {
        {"0", seconds{0}},
        {"45", seconds{45}},  // a bare number is seconds
        {"45s", seconds{45}},
        {"30m", seconds{1800}},
        {"90min", seconds{5400}},
        {"12h", seconds{43200}},
        {"7d", seconds{7 * kDay}},
        {"2w", seconds{14 * kDay}},
        {"1d12h", seconds{kDay + 43200}},
        {"1d 12h", seconds{kDay + 43200}},
        {" 2 hours 30 minutes ", seconds{9000}},
        {"1.5d", seconds{kDay + kDay / 2}},
        {".5h", seconds{1800}},
        {"1y", seconds{31557600}},
        {"1M", seconds{2629800}},  // a month; "m" is a minute
        {"1month", seconds{2629800}},
        {"1500ms", seconds{2}},  // rounded up: never a shorter age than asked
        {"1us", seconds{1}},
        {"5300w", seconds{5300 * 7 * kDay}},  // over a hundred years, and still an age
        {"infinity", seconds{std::numeric_limits<std::int64_t>::max() / 1'000'000 + 1}},  // rounded up
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"d", std::nullopt},
        {"-7d", std::nullopt},
        {"+7d", std::nullopt},
        {"7D", std::nullopt},
        {"7x", std::nullopt},
        {"7dx", std::nullopt},
        {"7 days ago", std::nullopt},
        {"1,5d", std::nullopt},
        {".", std::nullopt},
        {"1d-2h", std::nullopt},
        {"9999999999999999999", std::nullopt},  // beyond any integer
        {"300000y", std::nullopt},              // beyond 64-bit microseconds
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseAge(c.text), c.age) << '"' << c.text << '"';
}

TEST(SettingsAge, SaysWhatIsAccepted)
{
    EXPECT_EQ(ageProblem("1d12h"), "");
    EXPECT_EQ(ageProblem("7x"), "is not an age (try 7d, 12h, 1d12h, 90min, or a number of seconds)");
    EXPECT_EQ(ageProblem("300000y"), "is too long an age (say infinity to keep everything)");
}

struct SettingsCase {
    const char *text;
    std::optional<std::int64_t> minimumAge;
    std::vector<std::string> keep;
    // Each problem's kind, line, and a part of its one reported line, in order.
    std::vector<std::tuple<SettingsProblemKind, std::size_t, std::string>> problems;
};

TEST(SettingsFile, AppliesGoodValuesAndNamesEveryBadLine)
{
    using enum SettingsProblemKind;
    const SettingsCase cases[] = {
        {"", std::nullopt, {}, {}},
        {"# only a comment\n; and another\n\n", std::nullopt, {}, {}},
        {"MinimumAge=7d\nKeep=*.lock\nKeep=build/**\n", 604800, {"*.lock", "build/**"}, {}},
        {"\xEF\xBB\xBF  MinimumAge = 12h \r\n\tKeep = my files/* \r\n", 43200, {"my files/*"}, {}},
        {"MinimumAge=0\n", 0, {}, {}},  // set, even to nothing
        // Any value may carry a comment after white space; quotes keep one in.
        {"MinimumAge=7d   # one week\n", 604800, {}, {}},
        {"MinimumAge=1d 12h ; and a half\n", 129600, {}, {}},
        {"Keep=notes #1.txt\nKeep=a ;b\nKeep=\"notes #1.txt\"", std::nullopt, {"notes", "a", "notes #1.txt"}, {}},
        {"MinimumAge=7d#x\n", std::nullopt, {}, {{badAge, 1, "conf:1: MinimumAge=7d#x: not an age"}}},
        {"MinimumAge=7d\nMinimumAge=2w\n", 1209600, {}, {}},  // the last one counts
        {"MinimumAge=soon\nKeep=*.pid\n", std::nullopt, {"*.pid"},
         {{badAge, 1, "conf:1: MinimumAge=soon: not an age (try 7d"}}},
        {"MinimumAge=7d\nMinimumAge=7 fortnights\n", 604800, {}, {{badAge, 2, "conf:2:"}}},
        {"Keep=/etc/*\nKeep=../x\nKeep=\nKeep=ok\n", std::nullopt, {"ok"},
         {{badPattern, 1, "conf:1: Keep=/etc/*: not a usable pattern"}, {badPattern, 2, "conf:2:"},
          {badPattern, 3, "conf:3:"}}},
        {"MinAge=7d\n[Clean]\nminimumage=7d\n", std::nullopt, {},
         {{unknownKey, 1, "conf:1: MinAge=7d: unknown setting"}, {notKeyValue, 2, "conf:2: [Clean]: not a Key"},
          {unknownKey, 3, "conf:3:"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedSettings loaded = parseSettings(c.text, "conf");
        EXPECT_EQ(loaded.settings.minimumAge, c.minimumAge ? std::optional(seconds{*c.minimumAge}) : std::nullopt);
        EXPECT_EQ(loaded.settings.keep, c.keep);
        ASSERT_EQ(loaded.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            const auto &[kind, line, text] = c.problems[i];
            EXPECT_EQ(loaded.problems[i].kind, kind) << i;
            EXPECT_EQ(loaded.problems[i].line, line) << i;
            EXPECT_NE(loaded.problems[i].text.find(text), std::string::npos) << loaded.problems[i].text;
        }
    }
}

// Every key's value is read by one rule: a '#' or ';' after white space
// starts a comment, and quotes around the whole value come off. Each line is
// either taken as meant or refused with its number, never taken otherwise.
TEST(SettingsLine, IsTakenAsMeantOrRefusedWithItsNumber)
{
    using enum SettingsProblemKind;
    const struct {
        const char *line;
        std::optional<std::string> keep;  // the pattern taken
        std::optional<std::int64_t> age;  // the age taken, in seconds
        std::optional<SettingsProblemKind> refused;
        const char *why = "";  // a part of the problem's text
    } cases[] = {
        // A comment after each key's value.
        {"Keep=**/*.lock   # lock files", "**/*.lock", {}, {}},
        {"Keep=**/*.lock\t; lock files", "**/*.lock", {}, {}},
        {"Keep=my files/*  # spaces inside stay", "my files/*", {}, {}},
        {"MinimumAge=7d   # one week", {}, 604800, {}},
        {"MinimumAge=12h;x", {}, {}, badAge, "12h;x: not an age"},
        {"Keep= # only a comment", {}, {}, badPattern, "not a usable pattern"},
        {"MinimumAge= ; only a comment", {}, {}, badAge, "not an age"},
        {"Age=7d # the key is checked first", {}, {}, unknownKey, "unknown setting"},
        // '#' and ';' with no white space before them are the pattern's own.
        {"Keep=build#1/**", "build#1/**", {}, {}},
        {"Keep=#autosave#", "#autosave#", {}, {}},
        {"Keep=a;b # c", "a;b", {}, {}},
        {"Keep=notes #1.txt", "notes", {}, {}},
        // Quotes around the whole value, double or single.
        {"Keep=\"**/*.lock\"", "**/*.lock", {}, {}},
        {"Keep='**/*.lock' ; lock files", "**/*.lock", {}, {}},
        {"Keep=\"my dir/**\"", "my dir/**", {}, {}},
        {"Keep = \" padded \" ", " padded ", {}, {}},
        {"Keep=\"notes #1.txt\"  # quoted, \" #\" is the pattern's", "notes #1.txt", {}, {}},
        {"Keep='say \"hi\"'", "say \"hi\"", {}, {}},
        {"Keep=\"it's\"", "it's", {}, {}},
        {"Keep=it's/**", "it's/**", {}, {}},  // a quote within is the pattern's
        {"MinimumAge=\"7d\"", {}, 604800, {}},
        {"MinimumAge='1d 12h' # quoted", {}, 129600, {}},
        {"Keep=\"\"", {}, {}, badPattern, "not a usable pattern"},
        // A quote at an end with no partner.
        {"Keep=\"**/*.lock", {}, {}, unmatchedQuote, "Keep=\"**/*.lock: unmatched quote: the quote that starts"},
        {"Keep='**/*.lock\"", {}, {}, unmatchedQuote, "never closed"},
        {"Keep=\"**/*.lock # never closed", {}, {}, unmatchedQuote, "never closed"},
        {"Keep=\"", {}, {}, unmatchedQuote, "never closed"},
        {"Keep=**/*.lock\"", {}, {}, unmatchedQuote, "the quote that ends the value was never opened"},
        {"Keep=**/*.lock'  # a quote", {}, {}, unmatchedQuote, "never opened"},
        {"Keep=\"a\"b", {}, {}, unmatchedQuote, "text follows the closing quote"},
        {"Keep=\"a\" \"b\"", {}, {}, unmatchedQuote, "text follows"},
        {"Keep=\"a\"# x", {}, {}, unmatchedQuote, "text follows"},
        {"Keep='say 'hi''", {}, {}, unmatchedQuote, "text follows"},
        {"MinimumAge=\"7d", {}, {}, unmatchedQuote, "never closed"},
        {"MinimumAge=7d'", {}, {}, unmatchedQuote, "never opened"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The line second, so that its number is not simply the first.
        const LoadedSettings loaded = parseSettings(std::string("# settings\n") + c.line + "\n", "conf");
        EXPECT_EQ(loaded.settings.keep, c.keep ? std::vector{*c.keep} : std::vector<std::string>{});
        EXPECT_EQ(loaded.settings.minimumAge, c.age ? std::optional(seconds{*c.age}) : std::nullopt);
        if (!c.refused) {
            EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front().text;
            continue;
        }
        ASSERT_EQ(loaded.problems.size(), 1U);
        const SettingsProblem &problem = loaded.problems.front();
        EXPECT_EQ(problem.kind, *c.refused);
        EXPECT_EQ(problem.line, 2U);
        EXPECT_EQ(problem.text.rfind("conf:2: " + std::string(c.line) + ": ", 0), 0U) << problem.text;
        EXPECT_NE(problem.text.find(c.why), std::string::npos) << problem.text;
    }
}

TEST(SettingsFile, IsFoundBelowTheConfigFolderAndMayBeMissing)
{
    const test::ScratchDir scratch;
    const test::ScopedVariable configHome("XDG_CONFIG_HOME", scratch.path());
    EXPECT_EQ(settingsFilePath(), scratch / "belmarin/belmarin.conf");
    const LoadedSettings missing = loadSettings();
    EXPECT_TRUE(missing.problems.empty());
    EXPECT_EQ(missing.settings.minimumAge, std::nullopt);
    EXPECT_TRUE(missing.settings.keep.empty());

    scratch.makeDir("belmarin");
    std::ofstream(scratch / "belmarin/belmarin.conf") << "MinimumAge=30m\nKeep=x/**\nMinimumAge=never\n";
    const LoadedSettings read = loadSettings();
    EXPECT_EQ(read.settings.minimumAge, seconds{1800});
    EXPECT_EQ(read.settings.keep, std::vector<std::string>{"x/**"});
    ASSERT_EQ(read.problems.size(), 1U);
    EXPECT_EQ(read.problems[0].text.rfind(scratch / "belmarin/belmarin.conf:3: ", 0), 0U) << read.problems[0].text;

    // A relative value is ignored, as the base directory rules say.
    configHome.set("relative/config");
    EXPECT_EQ(userConfigFolder(), homeFolders().front() + "/.config");
}

// Only a file that is not there means the defaults: one the user put there
// and that cannot be read is a problem, never "no settings".
TEST(SettingsFile, OneThatIsThereButCannotBeReadIsAProblem)
{
    const test::ScratchDir scratch;
    const std::string folder = scratch.makeDir("a-folder");
    const std::string loop = scratch / "loop";
    std::filesystem::create_symlink(loop, loop);
    const std::string locked = scratch.makeFile("locked");
    std::ofstream(locked) << "MinimumAge=7d\n";
    ::chmod(locked.c_str(), 0);

    for (const std::string &path : {folder, loop}) {
        const LoadedSettings loaded = loadSettings(path);
        ASSERT_EQ(loaded.problems.size(), 1U) << path;
        EXPECT_EQ(loaded.problems[0].kind, SettingsProblemKind::unreadable);
        EXPECT_EQ(loaded.problems[0].text.rfind(path + ": cannot be read", 0), 0U) << loaded.problems[0].text;
    }
    for (const std::string &path : {scratch / "missing", scratch / "locked/below"}) {
        const LoadedSettings loaded = loadSettings(path);
        EXPECT_TRUE(loaded.problems.empty()) << path;
    }
    // Mode 000: root reads it anyway, so the check runs as another user.
    if (!test::canSwitchUser())
        GTEST_SKIP() << "needs root to run a check as another user";
    ASSERT_TRUE(test::giveTo(scratch.path(), test::kUser));
    const int status = test::exitStatusAsUser(test::kUser, [&] {
        const LoadedSettings loaded = loadSettings(locked);
        return loaded.problems.size() == 1 && loaded.problems[0].kind == SettingsProblemKind::unreadable &&
                       !loaded.settings.minimumAge
                   ? 0
                   : 1;
    });
    ASSERT_TRUE(test::giveTo(scratch.path(), 0));
    EXPECT_EQ(status, 0);
}

// A settings path through a link is read where the link leads. A link whose
// target is gone (a moved dotfiles folder) is a problem: taken as "no
// settings", it would drop the user's Keep= lines without a word.
TEST(SettingsFile, IsReadThroughLinksAndALinkToNothingIsAProblem)
{
    const test::ScratchDir scratch;
    std::ofstream(scratch.makeFile("real/belmarin.conf")) << "Keep=x/**\n";
    std::filesystem::create_symlink(scratch / "real/belmarin.conf", scratch / "link.conf");
    std::filesystem::create_symlink("link.conf", scratch / "link-to-link.conf");
    std::filesystem::create_symlink(scratch / "real", scratch / "linked-folder");
    std::filesystem::create_symlink(scratch / "moved/belmarin.conf", scratch / "gone.conf");
    std::filesystem::create_symlink("gone.conf", scratch / "link-to-gone.conf");
    std::filesystem::create_symlink("nowhere.conf", scratch / "gone-relative.conf");
    std::filesystem::create_symlink(scratch / "moved-dotfiles", scratch / "gone-folder");

    const struct {
        std::string path;
        std::vector<std::string> keep;
        std::string problem;  // the one problem's text; empty for none
    } cases[] = {
        {scratch / "link.conf", {"x/**"}, ""},
        {scratch / "link-to-link.conf", {"x/**"}, ""},
        {scratch / "linked-folder/belmarin.conf", {"x/**"}, ""},
        {scratch / "linked-folder/missing.conf", {}, ""},  // simply not there
        {scratch / "missing/belmarin.conf", {}, ""},
        {scratch / "gone.conf", {},
         scratch / "gone.conf: its link target is missing (" + scratch / "moved/belmarin.conf)"},
        {scratch / "link-to-gone.conf", {}, scratch / "link-to-gone.conf: its link target is missing (gone.conf)"},
        {scratch / "gone-relative.conf", {}, scratch / "gone-relative.conf: its link target is missing (nowhere.conf)"},
        {scratch / "gone-folder/belmarin.conf", {},
         scratch / "gone-folder/belmarin.conf: its link target is missing (" + scratch / "gone-folder -> " +
             scratch / "moved-dotfiles)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const LoadedSettings loaded = loadSettings(c.path);
        EXPECT_EQ(loaded.settings.keep, c.keep);
        if (c.problem.empty()) {
            EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front().text;
            continue;
        }
        ASSERT_EQ(loaded.problems.size(), 1U);
        EXPECT_EQ(loaded.problems[0].kind, SettingsProblemKind::danglingLink);
        EXPECT_EQ(loaded.problems[0].line, 0U);
        EXPECT_EQ(loaded.problems[0].text, c.problem);
    }

    // Where the program looks by itself: a settings folder linked into a
    // dotfiles folder that has since moved.
    const test::ScopedVariable configHome("XDG_CONFIG_HOME", scratch / "config");
    std::filesystem::create_directory(scratch / "config");
    std::filesystem::create_symlink(scratch / "moved-dotfiles/belmarin", scratch / "config/belmarin");
    const LoadedSettings found = loadSettings();
    ASSERT_EQ(found.problems.size(), 1U);
    EXPECT_EQ(found.problems[0].kind, SettingsProblemKind::danglingLink);
}

// The settings give Clean its minimum age and keep patterns, whatever rules
// it had; what the caller set otherwise stays.
TEST(SettingsRules, GiveTheAgeAndPatternsAndLeaveTheRest)
{
    CleanRules others;
    others.minimumAge = seconds{60};
    others.keep = {"mine/**"};
    others.dryRun = true;
    others.listDeleted = true;
    others.countLeftByWalking = false;
    const struct {
        const char *name;
        const char *settings;
        CleanRules base;
        seconds ageWhenUnset;
        seconds minimumAge;
        std::vector<std::string> keep;
    } cases[] = {
        {"no settings", "", {}, seconds{0}, seconds{0}, {}},
        {"no settings, an age by default", "", {}, seconds{3600}, seconds{3600}, {}},
        {"the settings' age wins", "MinimumAge=7d\n", {}, seconds{3600}, seconds{604800}, {}},
        {"an age of nothing is still set", "MinimumAge=0\n", {}, seconds{3600}, seconds{0}, {}},
        {"patterns in their order", "Keep=b\nKeep=a/**\n", {}, seconds{0}, seconds{0}, {"b", "a/**"}},
        {"earlier rules are replaced", "Keep=x\n", others, seconds{0}, seconds{0}, {"x"}},
        {"earlier rules without settings", "", others, seconds{5}, seconds{5}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedSettings loaded = parseSettings(c.settings, "conf");
        ASSERT_TRUE(loaded.problems.empty());
        const CleanRules rules = cleanRulesFrom(loaded.settings, c.base, c.ageWhenUnset);
        EXPECT_EQ(rules.minimumAge, c.minimumAge);
        EXPECT_EQ(rules.keep, c.keep);
        EXPECT_EQ(rules.dryRun, c.base.dryRun);
        EXPECT_EQ(rules.listDeleted, c.base.listDeleted);
        EXPECT_EQ(rules.countLeftByWalking, c.base.countLeftByWalking);
    }
    // As the window asks: settings without an age mean no age, not the one before.
    const LoadedSettings none = parseSettings("", "conf");
    EXPECT_EQ(cleanRulesFrom(none.settings, others).minimumAge, seconds{0});
}

// Whole= lines name folders directly below the temporary folder: one name
// each, kept apart from Keep=, and handed to Clean in place of any before.
TEST(SettingsFile, WholeLinesNameFoldersDirectlyBelow)
{
    using enum SettingsProblemKind;
    const struct {
        const char *text;
        std::vector<std::string> whole;
        std::vector<std::string> keep;
        std::vector<std::pair<std::size_t, std::string>> problems;  // bad patterns: line, part of the text
    } cases[] = {
        {"Whole=build-*\nWhole=\"my build/\"  # unpacked\n", {"build-*", "my build/"}, {}, {}},
        {"Keep=x\nWhole=x\n", {"x"}, {"x"}, {}},
        {"Whole=a/b\nWhole=**/b\nWhole=/abs\nWhole=\nWhole=ok\n", {"ok"}, {},
         {{1, "conf:1: Whole=a/b: not a usable pattern: more than one name"}, {2, "conf:2:"}, {3, "conf:3:"},
          {4, "conf:4:"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedSettings loaded = parseSettings(c.text, "conf");
        EXPECT_EQ(loaded.settings.whole, c.whole);
        EXPECT_EQ(loaded.settings.keep, c.keep);
        ASSERT_EQ(loaded.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(loaded.problems[i].kind, badPattern) << i;
            EXPECT_EQ(loaded.problems[i].line, c.problems[i].first) << i;
            EXPECT_NE(loaded.problems[i].text.find(c.problems[i].second), std::string::npos) << loaded.problems[i].text;
        }
        CleanRules before;
        before.whole = {"earlier"};
        EXPECT_EQ(cleanRulesFrom(loaded.settings, before).whole, c.whole);
    }
}

TEST(WholePattern, MatchesOneFolderNameAsAKeepPatternWould)
{
    const struct {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"build-*", "build-123", true}, {"build-*", "build", false}, {"build-*/", "build-1", true},
        {"build-?", "build-12", false}, {"[bp]uild", "puild", true},  {"**", "anything", true},
        {"Build", "build", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesWholePattern({c.pattern}, c.name), c.matches) << c.pattern << " on " << c.name;
    EXPECT_TRUE(matchesWholePattern({"dist", "build-*"}, "build-1")) << "any of them";
    EXPECT_FALSE(matchesWholePattern({}, "build-1"));
}

// One pattern on one path, and whether it matches.
struct PatternCase {
    const char *pattern;
    const char *path;
    bool matches;
};

void expectMatches(std::span<const PatternCase> cases)
{
    for (const PatternCase &c : cases)
        EXPECT_EQ(matchesKeepPattern(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
}

TEST(KeepPattern, MatchesWholePathsBelowTheFolder)
{
    const PatternCase cases[] = {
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
    expectMatches(cases);
}

// "?" and "[...]" as a shell reads them within one name: one character,
// never "/", and a "[" no "]" closes within its name stands for itself.
TEST(KeepPattern, MatchesOneCharacterAndSetsAsAShellDoes)
{
    const PatternCase cases[] = {
        {"?.log", "a.log", true},
        {"?.log", "ab.log", false},
        {"?.log", ".log", false},  // one character, not none
        {"a?c", "a/c", false},
        {"dir?", "dir/x", false},  // nor does it reach into a folder
        {"?", "名", true},         // a character, not a byte
        {"??", "名字", true},
        {"?", "名字", false},
        {"a?", "a\xFF", true},  // a byte that is no UTF-8 is one character
        {"core.[0-9]*", "core.1234", true},
        {"core.[0-9]*", "core.x", false},
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[abc].txt", "ab.txt", false},
        {"[!abc].txt", "d.txt", true},
        {"[!abc].txt", "a.txt", false},
        {"[^abc].txt", "d.txt", true},
        {"[^abc].txt", "c.txt", false},
        {"a[!x]b", "a/b", false},  // not even a negated set matches "/"
        {"a[!x]b", "ab", false},
        {"[]x]", "]", true},  // a "]" first is one of the set
        {"[]x]", "x", true},
        {"[!]]", "]", false},
        {"[!]]", "a", true},
        {"[a-]", "-", true},  // a "-" first or last is itself
        {"[-a]", "-", true},
        {"[a-c]", "-", false},
        {"[z-a]", "m", false},  // a range backwards holds nothing
        {"[*]", "*", true},     // "*", "?" and "[" in a set are themselves
        {"[*]", "x", false},
        {"[?]", "?", true},
        {"[?]", "x", false},
        {"[[]", "[", true},
        {"[é]", "é", true},
        {"[à-ü]", "é", true},
        {"[a-z]", "é", false},
        {"x[é]", "x\xC3", false},  // half a character is not the character
        {"file[1", "file[1", true},  // never closed: a plain "["
        {"file[1", "file1", false},
        {"[", "[", true},
        {"a[b/c]d", "a[b/c]d", true},  // a set stays within one name
        {"a[b/c]d", "ab", false},
        {"a[b/c]d", "a/d", false},
        {"**/[0-9][0-9]", "a/b/42", true},
        {"**/[0-9][0-9]", "a/b/4", false},
        {"session-?/**", "session-1/x/y", true},
        {"[ab]*[ab]*[ab]*[ab]*[ab]*[ab]*c", "abababababababababababababababababababababababab", false},  // stays fast
    };
    expectMatches(cases);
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

    // A shell's classes would be read as sets of their names' letters.
    for (const char *bad : {"[[:digit:]]", "log.[![:alpha:]]*", "[[=a=]]", "dir/[[.hyphen.]]"})
        EXPECT_EQ(keepPatternProblem(bad), "a character class such as [:digit:]; list the characters instead, as in [0-9]")
            << bad;
    for (const char *good : {"[:digit:]", "[[:]", "[a[.]", "file[1", "[!]]", "core.[0-9]*", "[[:x"})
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
        {"REPORT-?.TXT", "report-1.txt", false, true},
        {"[a-c]*.log", "B.LOG", false, true},
        {"[!a]X", "AX", true, false},
        {"a?b", "a\\b", true, false},  // "?" never stands for a separator
        {"a[\\]b", "a\\b", true, false},  // nor does a set, even one that names it
        {"dir\\[ab]", "dir\\A", false, true},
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
