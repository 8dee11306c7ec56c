// The age limit and the keep patterns, from the settings file and from the
// command line, and what a malformed setting does.
#include "tests/cli/CliFixture.h"

#include <sys/stat.h>

#include <ctime>

namespace belmarin::test {
namespace {

TEST_F(CliTest, AgeRulesKeepYoungFiles)
{
    const struct {
        const char *settings;
        std::vector<std::string> args;
        bool youngKept;
        bool middleKept;
    } cases[] = {
        {"", {}, false, false},
        {"", {"--older-than", "7d"}, true, false},
        {"", {"--older-than", "2w"}, true, true},
        {"MinimumAge=7d\n", {}, true, false},
        {"MinimumAge=7d\n", {"--older-than", "0"}, false, false},  // the command line wins
        {"MinimumAge=2w\n", {"--older-than", "7d"}, true, false},
        {"", {"--older-than", "1d12h"}, true, false},
        {"MinimumAge=2w # a fortnight\n", {}, true, true},
        // The timer's default applies only where the user set no age.
        {"", {"--default-older-than", "7d"}, true, false},
        {"MinimumAge=30d\n", {"--default-older-than", "7d"}, true, true},
        {"MinimumAge=0\n", {"--default-older-than", "7d"}, false, false},
        {"MinimumAge=30d\n", {"--default-older-than", "2w", "--older-than", "7d"}, true, false},
    };
    if (!canMoveClock())
        GTEST_SKIP() << kNoFakeTime;
    // A file made just now, and the same seen 10 and 31 days later. Just now
    // is seen past the folder grace, which no age in days tells from now: the
    // file's folder goes wherever the file does, for root and for an ordinary
    // user alike.
    const struct {
        std::chrono::seconds ahead;
        bool (*kept)(bool youngKept, bool middleKept);
    } clocks[] = {
        {kPastFolderGrace, [](bool young, bool) { return young; }},
        {std::chrono::days(10), [](bool, bool middle) { return middle; }},
        {std::chrono::days(31), [](bool, bool) { return false; }},
    };
    for (const auto &c : cases) {
        for (const auto &clock : clocks) {
            SCOPED_TRACE(std::string(c.settings) + (c.args.empty() ? "" : c.args.back()) + " +" +
                         std::to_string(clock.ahead.count()) + "s");
            writeSettings(c.settings);
            file("sub/file");
            const auto moved = clockAhead(clock.ahead);
            environment.insert(moved.begin(), moved.end());
            std::vector<std::string> args{"clean", "--json"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const CliResult result = run(args);
            const bool kept = clock.kept(c.youngKept, c.middleKept);
            EXPECT_EQ(result.status, kept ? 1 : 0) << result.err;
            EXPECT_EQ(result.err, "");
            std::map<std::string, std::string> expected;
            if (kept)
                expected["sub/file"] = "too young";
            EXPECT_EQ(keptReasons(result.json()), expected);
            EXPECT_EQ(exists("sub/file"), kept);
            EXPECT_EQ(exists("sub"), kept);
            std::filesystem::remove_all(tmp + "/sub");
            for (const auto &[name, value] : moved)
                environment.erase(name);
        }
    }
}

TEST_F(CliTest, KeepRulesKeepFilesAndWholeFolders)
{
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    writeSettings("# kept by every clean\nKeep=*.lock\n");
    file("keep/a");
    file("keep/sub/b");
    file("x.lock");
    file("dir/y.lock");
    file("plain");
    scratch.makeDir("tmp/keep/empty");

    const auto before = snapshot();
    const CliResult dry = run({"clean", "--dry-run", "--json", "--keep", "keep"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(snapshot(), before);

    const CliResult result = run({"clean", "--json", "--keep", "keep"});
    EXPECT_EQ(result.status, 1) << result.err;
    const std::map<std::string, std::string> expected{
        {"keep", "kept by a rule"},     {"keep/a", "kept by a rule"},     {"keep/sub", "kept by a rule"},
        {"keep/sub/b", "kept by a rule"}, {"keep/empty", "kept by a rule"}, {"x.lock", "kept by a rule"}};
    EXPECT_EQ(keptReasons(result.json()), expected);
    EXPECT_EQ(keptReasons(dry.json()), expected);
    for (const char *kept : {"keep/a", "keep/sub/b", "keep/empty", "x.lock"})
        EXPECT_TRUE(exists(kept)) << kept;
    for (const char *gone : {"dir", "plain"})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_EQ(result.json().at("files_removed"), 2);
}

// A Keep= line with a comment or in quotes keeps what its pattern says:
// neither the comment nor the quotes become part of the pattern.
TEST_F(CliTest, KeepLinesWithACommentOrQuotesKeepWhatTheySay)
{
    for (const char *settings :
         {"Keep=**/*.lock   # lock files\n", "Keep=\"**/*.lock\"\n", "Keep='**/*.lock' ; lock files\n"}) {
        SCOPED_TRACE(settings);
        writeSettings(settings);
        file("a.lock");
        file("dir/b.lock");
        file("plain");
        const CliResult result = run({"clean", "--json"});
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        const std::map<std::string, std::string> expected{{"a.lock", "kept by a rule"},
                                                          {"dir/b.lock", "kept by a rule"}};
        EXPECT_EQ(keptReasons(result.json()), expected);
        EXPECT_TRUE(exists("a.lock"));
        EXPECT_TRUE(exists("dir/b.lock"));
        EXPECT_FALSE(exists("plain"));
        EXPECT_EQ(result.json().at("files_removed"), 1);
        std::filesystem::remove_all(tmp + "/a.lock");
        std::filesystem::remove_all(tmp + "/dir");
    }
}

// A clean never runs on settings it cannot follow: every bad line is named,
// nothing is touched, and the status is 2. Scan reads no settings and runs.
TEST_F(CliTest, SettingsThatCannotBeUsedStopTheCleanBeforeAnyDelete)
{
    const struct {
        const char *settings;  // null: a folder where the file belongs
        std::vector<std::string> reported;  // a part of each line on stderr, in order
    } cases[] = {
        {"MinimumAge=soon\nKeep=*.lock\n", {"belmarin.conf:1: MinimumAge=soon: not an age (try 7d"}},
        {"MinimumAge=7d # a week\nKeep=/abs/*.lock\n", {"belmarin.conf:2: Keep=/abs/*.lock: not a usable pattern"}},
        {"Keep=*.lock\nMinAge=7d\n[x]\n", {"belmarin.conf:2: MinAge=7d: unknown setting", "belmarin.conf:3: [x]: not a"}},
        {"Keep=\"*.lock\nKeep=*.lock'  # lock files\n",
         {"belmarin.conf:1: Keep=\"*.lock: unmatched quote",
          "belmarin.conf:2: Keep=*.lock'  # lock files: unmatched quote"}},
        {nullptr, {"belmarin.conf: cannot be read (not a file)"}},
    };
    file("x.lock");
    file("young");
    const auto before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "a folder");
        std::filesystem::remove_all(config + "/belmarin");
        if (c.settings)
            writeSettings(c.settings);
        else
            std::filesystem::create_directories(config + "/belmarin/belmarin.conf");
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"clean"}, {"clean", "--dry-run", "--json"}, {"clean", "--older-than", "0"}}) {
            const CliResult result = run(args);
            EXPECT_EQ(result.status, 2) << args.back();
            EXPECT_EQ(result.out, "");
            std::size_t from = 0;
            for (const std::string &line : c.reported) {
                from = result.err.find("belmarin-cli: " + config + "/belmarin/" + line, from);
                EXPECT_NE(from, std::string::npos) << line << "\n" << result.err;
            }
            EXPECT_TRUE(result.err.ends_with("belmarin-cli: nothing was cleaned: the settings must be put right first\n"))
                << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.reported.size() + 1) << result.err;
            EXPECT_EQ(snapshot(), before);
        }
        EXPECT_EQ(run({"scan"}).status, 0);
    }
}

// A settings file linked to one that has gone (a moved dotfiles folder) is
// not "no settings": its Keep= lines would silently stop applying.
TEST_F(CliTest, ASettingsLinkToNothingStopsTheCleanBeforeAnyDelete)
{
    std::filesystem::create_directories(config + "/belmarin");
    std::filesystem::create_symlink(scratch / "moved/belmarin.conf", config + "/belmarin/belmarin.conf");
    file("build/output");
    const auto before = snapshot();
    const CliResult result = run({"clean"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "belmarin-cli: " + config + "/belmarin/belmarin.conf: its link target is missing (" +
                              scratch / "moved/belmarin.conf)\n"
                              "belmarin-cli: nothing was cleaned: the settings must be put right first\n");
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace belmarin::test
