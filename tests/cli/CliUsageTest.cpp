// Bad usage and refused folders end with status 2, one line on stderr, and
// nothing touched.
#include "tests/cli/CliFixture.h"

namespace belmarin::test {
namespace {

TEST_F(CliTest, BadUsageGivesStatusTwo)
{
    file("stays");
    const std::vector<std::vector<std::string>> cases{
        {},
        {"--bogus", "scan"},
        {"frobnicate"},
        {"scan", "--dry-run"},
        {"list", "extra"},
        {"scan", "list"},
        {"clean", "--older-than", "7x"},
        {"clean", "--older-than"},
        {"clean", "--keep", "/etc/*"},
        {"clean", "--keep", "../up"},
        {"--temp-dir"},
    };
    for (const auto &args : cases) {
        const CliResult result = run(args);
        std::string shown;
        for (const auto &arg : args)
            shown += arg + " ";
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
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
