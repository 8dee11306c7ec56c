// The window program started where there is no display (a timer, ssh, a
// container): one line on stderr and a status, not Qt's abort; --help and
// --version still answer.
#include "tests/support/ChildProgram.h"
#include "tests/support/ScratchDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

// Runs the program with `args` in an environment that names no display:
// only private folders, so nothing of the machine's is looked at.
ProgramOutput runWithoutDisplay(const ScratchDir &scratch, const std::vector<std::string> &args)
{
    ProgramStart program{{BELMARIN_EXE}, {}, scratch / "stdout", scratch / "stderr", {}};
    program.args.insert(program.args.end(), args.begin(), args.end());
    program.environment = {
        "HOME=" + scratch.makeDir("home"),
        "TMPDIR=" + scratch.makeDir("tmp"),
        "XDG_CONFIG_HOME=" + scratch.makeDir("config"),
        "XDG_CACHE_HOME=" + scratch.makeDir("cache"),
        "XDG_RUNTIME_DIR=" + scratch.makeDir("runtime"),
        "PATH=/usr/bin:/bin",
    };
    ::chmod((scratch / "runtime").c_str(), 0700);
    return finishProgram(startProgram(std::move(program)), scratch / "stdout", scratch / "stderr");
}

TEST(WindowWithoutDisplay, SaysSoInOneLineAndExitsWithAStatus)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string outStart;  // stdout's beginning
        std::string err;       // stderr's beginning
    } cases[] = {
        {{}, 1, "", "belmarin: no display to open the window on"},
        {{"--help"}, 0, "Usage: belmarin [--help | --version]\n", ""},
        {{"--version"}, 0, "belmarin " BELMARIN_VERSION "\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.front());
        const ScratchDir scratch;
        const ProgramOutput outcome = runWithoutDisplay(scratch, c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_TRUE(outcome.out.starts_with(c.outStart)) << outcome.out;
        EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), c.err.empty() ? 0 : 1) << outcome.err;
        if (c.status != 0) {
            EXPECT_EQ(outcome.out, "");
        }
    }
}

}  // namespace
}  // namespace belmarin::test
