// Bad usage and refused folders end with status 2, one line on stderr, and
// nothing touched.
#include "tests/cli/CliFixture.h"

namespace belmarin::test {
namespace {

// Each mistake is said in one line of our own words, with the hint.
TEST_F(CliTest, BadUsageGivesStatusTwoAndSaysWhatWasWrong)
{
    file("stays");
    const struct {
        std::vector<std::string> args;
        std::string message;  // stderr, without "belmarin-cli: " and the hint
    } cases[] = {
        {{}, "a command is needed: scan, list or clean"},
        {{"--bogus", "scan"}, "unknown option '--bogus'"},
        {{"frobnicate"}, "unexpected argument 'frobnicate'"},
        {{"scan", "--dry-run"}, "unknown option '--dry-run'"},
        {{"list", "extra"}, "unexpected argument 'extra'"},
        {{"scan", "list"}, "unexpected argument 'list'"},
        {{"clean", "--older-than", "7x"},
         "--older-than: '7x' is not an age (try 7d, 12h, 1d12h, 90min, or a number of seconds)"},
        {{"clean", "--default-older-than", "a week"},
         "--default-older-than: 'a week' is not an age (try 7d, 12h, 1d12h, 90min, or a number of seconds)"},
        {{"clean", "--older-than", "300000y"},
         "--older-than: '300000y' is too long an age (say infinity to keep everything)"},
        {{"clean", "--older-than"}, "--older-than needs a value"},
        {{"clean", "--keep"}, "--keep needs a value"},
        {{"clean", "--keep", "/etc/*"}, "--keep: '/etc/*' is an absolute path; patterns are relative to the temporary folder"},
        {{"clean", "--keep", "ok", "../up"}, "--keep: '../up' is "},
        {{"--temp-dir"}, "--temp-dir needs a value"},
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &arg : c.args)
            shown += arg + " ";
        const CliResult result = run(c.args);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_EQ(result.err.rfind("belmarin-cli: " + c.message, 0), 0U) << shown << result.err;
        EXPECT_TRUE(result.err.ends_with(" (see belmarin-cli --help)\n")) << shown << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << shown << result.err;
        EXPECT_TRUE(exists("stays")) << shown;
    }
}

TEST_F(CliTest, RefusedFoldersGiveStatusTwo)
{
    const std::string aFile = scratch.makeFile("a-file");
    scratch.makeFile("home/precious");
    const std::string homeLink = scratch / "home-link";
    std::filesystem::create_directory_symlink(home, homeLink);
    const std::vector<std::string> refused{
        "relative/tmp", scratch / "missing", aFile, "/", "", home, home + "/", homeLink, scratch.path(),
    };
    for (const std::string &folder : refused) {
        for (const char *command : {"scan", "list", "clean"}) {
            const CliResult result = run({"--temp-dir", folder, command});
            EXPECT_EQ(result.status, 2) << command << " in '" << folder << "'";
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
    // The same through TMPDIR, as a timer would run it.
    environment["TMPDIR"] = home;
    EXPECT_EQ(run({"clean"}).status, 2);
    EXPECT_TRUE(std::filesystem::exists(home + "/precious"));
}

}  // namespace
}  // namespace belmarin::test
