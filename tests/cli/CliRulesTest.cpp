// The age limit and the keep patterns, from the settings file and from the
// command line, and what a malformed setting does.
#include "tests/cli/CliFixture.h"

#include <sys/stat.h>

#include <ctime>

namespace belmarin::test {
namespace {

// Sets both times of `path` to `daysAgo` days before now.
void age(const std::string &path, int daysAgo)
{
    const timespec when{std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 24 * 3600, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::map<std::string, std::string> keptReasons(const nlohmann::json &report, const std::string &tmp)
{
    std::map<std::string, std::string> kept;
    for (const auto &entry : report.at("kept"))
        kept[entry.at("path").get<std::string>().substr(tmp.size() + 1)] = entry.at("reason");
    return kept;
}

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
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.args.empty() ? "" : c.args.back()));
        writeSettings(c.settings);
        file("young");
        age(file("middle"), 10);
        age(file("old/file"), 30);
        std::vector<std::string> args{"clean", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = run(args);
        EXPECT_EQ(result.status, c.youngKept ? 1 : 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::map<std::string, std::string> expected;
        if (c.youngKept)
            expected["young"] = "too young";
        if (c.middleKept)
            expected["middle"] = "too young";
        EXPECT_EQ(keptReasons(result.json(), tmp), expected);
        EXPECT_EQ(exists("young"), c.youngKept);
        EXPECT_EQ(exists("middle"), c.middleKept);
        EXPECT_FALSE(exists("old"));
        std::filesystem::remove_all(tmp + "/young");
        std::filesystem::remove_all(tmp + "/middle");
    }
}

TEST_F(CliTest, KeepRulesKeepFilesAndWholeFolders)
{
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
    EXPECT_EQ(keptReasons(result.json(), tmp), expected);
    EXPECT_EQ(keptReasons(dry.json(), tmp), expected);
    for (const char *kept : {"keep/a", "keep/sub/b", "keep/empty", "x.lock"})
        EXPECT_TRUE(exists(kept)) << kept;
    for (const char *gone : {"dir", "plain"})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_EQ(result.json().at("files_removed"), 2);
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

}  // namespace
}  // namespace belmarin::test
