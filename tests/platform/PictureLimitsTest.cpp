// What the picture reads of each process stays bounded, and what it cannot
// read whole is counted, never taken as read.
#include "platform/posix/linux-use/InotifyWatches.h"
#include "platform/posix/linux-use/ProcessTable.h"
#include "tests/platform/RunningProgram.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

TEST(InotifyWatches, FdinfoLinesNameTheWatchedInodes)
{
    const struct {
        const char *fdinfo;
        std::vector<FileId> files;
    } cases[] = {
        {"pos:\t0\nflags:\t02000000\nmnt_id:\t15\nino:\t1057\n"
         "inotify wd:2 ino:6d4 sdev:800001 mask:100 ignored_mask:0 fhandle-bytes:8 fhandle-type:1 f_handle:d4060000\n"
         "inotify wd:1 ino:1a sdev:2d mask:2 ignored_mask:0\n",
         {{makedev(8, 1), 0x6d4}, {makedev(0, 0x2d), 0x1a}}},
        // An epoll or eventfd descriptor, and lines that only look alike.
        {"pos:\t0\nflags:\t02\nmnt_id:\t15\nino:\t1057\ntfd:        5 events:       19 data: 5\n", {}},
        {"inotify wd:1 ino:zz sdev:1 mask:2\ninotifyx wd:1 ino:5 sdev:1\ninotify wd:1 ino:5\n", {}},
    };
    for (const auto &c : cases) {
        std::vector<FileId> files;
        appendWatchedFiles(c.fdinfo, files);
        EXPECT_EQ(files, c.files) << c.fdinfo;
    }
}

// A program whose environment holds a large value: the names before it are
// read, the process counts as not read whole once a limit is passed.
TEST(ProcessTable, EnvironmentsAreReadUpToTheirLimits)
{
    const std::string early = "/nonexistent/early-xauthority";
    const std::string late = "/nonexistent/late-xauthority";
    RunningProgram program({"XAUTHORITY=" + early, "PADDING=" + std::string(64 * 1024, 'x'), "KRB5CCNAME=FILE:" + late});
    ASSERT_TRUE(program.running());
    const struct {
        EnvironmentLimits limits;
        bool lateSeen;
        bool countedUnreadable;
    } cases[] = {
        {{}, true, false},
        {{.perProcess = 16 * 1024, .perPicture = 256 * 1024 * 1024}, false, true},
        {{.perProcess = 1024 * 1024, .perPicture = 0}, false, true},
    };
    for (const auto &c : cases) {
        ProcessTable table;
        ASSERT_TRUE(readProcessTable(table, false, c.limits));
        const auto named = [&](const std::string &path) {
            return std::find(table.paths.begin(), table.paths.end(), path) != table.paths.end();
        };
        EXPECT_EQ(named(early), c.limits.perPicture > 0) << c.limits.perProcess;
        EXPECT_EQ(named(late), c.lateSeen) << c.limits.perProcess;
        if (c.countedUnreadable) {
            EXPECT_GE(table.unreadable, 1U) << c.limits.perProcess;
        }
    }
}

}  // namespace
}  // namespace belmarin::test
