// Bad usage and refused folders end with status 2, one line on stderr, and
// nothing touched.
#include "tests/cli/CliFixture.h"

#include <unistd.h>

#include <cstdio>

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

// Each refusal names the folder and says why in words of its own: a folder
// that is not there is not said to be one the user may not enter.
TEST_F(CliTest, ARefusedFolderIsRefusedForItsOwnReason)
{
    const std::string aFile = scratch.makeFile("a-file");
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {
        {"/no-such-folder", "it does not exist"},
        {scratch / "missing", "it does not exist"},
        {scratch / "missing/", "it does not exist"},
        {aFile + "/below", "it does not exist"},
        {aFile, "it is not a folder"},
        {"/dev/null", "it is not a folder"},
        {"relative/tmp", "it is not an absolute path"},
        {home, "it is, or holds, your home folder or another user's"},
        // Root may write it, and root's own home is elsewhere: /home holds
        // the users'. (Anyone else may not write it, and is told so.)
        {"/home", "it is, or holds, your home folder or another user's"},
    };
    for (const auto &c : cases) {
        if (c.folder == "/home" && (::geteuid() != 0 || !std::filesystem::is_directory(c.folder))) {
            std::printf("skipped, as it needs root and a /home: %s\n", c.folder.c_str());
            continue;
        }
        const CliResult result = run({"--temp-dir", c.folder, "scan"});
        EXPECT_EQ(result.status, 2) << c.folder;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "belmarin-cli: no usable temporary folder (" + c.folder + "): " + c.reason + "\n");
    }
}

// Given twice, a single-value option takes the last value, as GNU tools do,
// wherever it stands on the line; --keep adds up.
TEST_F(CliTest, AnOptionGivenTwiceTakesTheLast)
{
    const std::string missing = scratch / "missing";
    const struct {
        std::vector<std::string> args;
        int status;
        bool kept;  // whether the fresh file "young" is kept
    } cases[] = {
        {{"clean", "--dry-run", "--older-than", "1d", "--older-than", "0"}, 0, false},
        {{"clean", "--dry-run", "--older-than", "0", "--older-than", "1d"}, 1, true},
        {{"clean", "--dry-run", "--older-than=0", "--older-than=1d"}, 1, true},
        {{"clean", "--dry-run", "--default-older-than", "1d", "--default-older-than", "0"}, 0, false},
        {{"clean", "--dry-run", "--default-older-than", "0", "--default-older-than", "1d"}, 1, true},
        {{"--temp-dir", missing, "--temp-dir", tmp, "clean", "--dry-run"}, 0, false},
        {{"--temp-dir", missing, "clean", "--dry-run", "--temp-dir", tmp}, 0, false},
        {{"--temp-dir", tmp, "--temp-dir", missing, "clean", "--dry-run"}, 2, false},
        {{"clean", "--dry-run", "--keep", "none", "--keep", "young"}, 1, true},
    };
    file("young");
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &arg : c.args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        const CliResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 2) {
            EXPECT_EQ(result.err, "belmarin-cli: no usable temporary folder (" + missing + "): it does not exist\n");
            continue;
        }
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find(c.kept ? "Would keep 1 entry" : "Would delete 1 file,"), std::string::npos)
            << result.out;
    }
    EXPECT_TRUE(exists("young"));
}

}  // namespace
}  // namespace belmarin::test
