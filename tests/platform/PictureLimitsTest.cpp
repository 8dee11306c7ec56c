// What the picture reads of each process stays bounded, and what it cannot
// read whole is counted, never taken as read.
#include "platform/linux/UniqueFd.h"
#include "platform/linux/in-use/BoundedLines.h"
#include "platform/linux/in-use/InUseFiles.h"
#include "platform/linux/in-use/InotifyWatches.h"
#include "platform/linux/in-use/ProcessTable.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/RunningProgram.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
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

TEST(BoundedLines, LinesComeWholeUpToTheLimitThroughASmallBuffer)
{
    using Lines = std::vector<std::pair<std::string, bool>>;
    const struct {
        const char *text;
        std::size_t limit;
        Lines lines;
        std::size_t bytes;
        bool cut;
    } cases[] = {
        {"ab\ncd\n", 100, {{"ab", true}, {"cd", true}}, 6, false},
        // Lines that straddle the reads of an eight-byte buffer.
        {"abcde\nfghij\nklmnop\n", 100, {{"abcde", true}, {"fghij", true}, {"klmnop", true}}, 19, false},
        // Longer than the buffer: its start alone, then the next line.
        {"0123456789abcdefghij\nxy\n", 100, {{"01234567", false}, {"xy", true}}, 24, false},
        {"0123456\nxy\n", 100, {{"0123456", true}, {"xy", true}}, 11, false},
        {"ab\ncd", 100, {{"ab", true}, {"cd", true}}, 5, false},
        // At the limit: what ends before it, and whether there was more.
        {"ab\ncd\n", 6, {{"ab", true}, {"cd", true}}, 6, false},
        {"ab\ncd\nef\n", 7, {{"ab", true}, {"cd", true}}, 7, true},
        {"ab\ncd\nef\n", 5, {{"ab", true}}, 5, true},
        {"0123456789abcdefghij\nxy\n", 12, {{"01234567", false}}, 12, true},
        {"ab\n", 0, {}, 0, true},
        {"", 0, {}, 0, false},
    };
    for (const auto &c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const UniqueFd reading(ends[0]);
        const std::string text = c.text;
        ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(ends[1]);
        std::vector<char> buffer(8);
        Lines lines;
        const auto collect = [&](std::string_view line, bool whole) { lines.emplace_back(line, whole); };
        const LinesRead read = forEachLineWithin(reading.get(), buffer, c.limit, collect);
        EXPECT_EQ(lines, c.lines) << c.text << " up to " << c.limit;
        EXPECT_EQ(read.bytes, c.bytes) << c.text << " up to " << c.limit;
        EXPECT_EQ(read.cut, c.cut) << c.text << " up to " << c.limit;
    }
}

// A file with a path of nearly PATH_MAX characters, as anyone may make below
// a folder of their own.
std::string makeLongNamedFile(const ScratchDir &scratch)
{
    constexpr std::size_t kFolder = 250;
    constexpr std::size_t kName = 200;
    std::string relative;
    for (char letter = 'a'; scratch.path().size() + relative.size() + 2 + kFolder + kName < PATH_MAX; ++letter)
        relative += std::string(kFolder, letter) + "/";
    return scratch.makeFile(relative + std::string(kName, 'z'), 1);
}

bool mapTimes(const std::string &path, int times)
{
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Each at offset 0, so that no two mappings side by side merge into one.
    for (int i = 0; i < times; ++i) {
        if (!file || ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, file.get(), 0) == MAP_FAILED)
            return false;
    }
    return true;
}

FileId idOf(const std::string &path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_dev, status.st_ino};
}

// One process maps a small file once; another maps a file of a long name so
// often that its maps pass the limit on one process. That one counts as not
// read whole; the other's file is still found.
TEST(ProcessTable, MapsAreReadUpToTheirLimits)
{
    const ScratchDir scratch;
    const std::string small = scratch.makeFile("small.bin", 1);
    const std::string crowded = makeLongNamedFile(scratch);
    char *resolved = ::realpath(crowded.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr) << crowded;
    const std::string crowdedAsMapped = resolved;
    std::free(resolved);
    // Each line names the whole path: twice what one process may have read.
    const int crowdedMappings = static_cast<int>(2 * MapsLimits{}.perProcess / crowdedAsMapped.size() + 1);
    HeldByChild normal([&] { return mapTimes(small, 1); });
    HeldByChild crowd([&] { return mapTimes(crowded, crowdedMappings); });
    ASSERT_TRUE(normal.ready());
    ASSERT_TRUE(crowd.ready()) << crowdedMappings << " mappings";

    constexpr std::size_t kAll = std::size_t{1} << 30;
    const struct {
        const char *what;
        MapsLimits limits;
        bool overlay;
        bool crowdCut;
        bool normalRead;
    } cases[] = {
        {"the limit on one process", {.perProcess = MapsLimits{}.perProcess, .perPicture = kAll}, false, true, true},
        {"no limit to speak of, paths kept", {.perProcess = kAll, .perPicture = kAll}, true, false, true},
        {"nothing left for the picture", {.perProcess = kAll, .perPicture = 0}, false, true, false},
    };
    for (const auto &c : cases) {
        ProcessTable table;
        ASSERT_TRUE(readProcessTable(table, c.overlay, {}, c.limits));
        const auto partlyRead = [&](pid_t pid) {
            return std::find(table.partlyRead.begin(), table.partlyRead.end(), pid) != table.partlyRead.end();
        };
        const auto mapped = [&](const std::string &path) {
            return std::find(table.files.begin(), table.files.end(), idOf(path)) != table.files.end();
        };
        EXPECT_EQ(partlyRead(crowd.pid()), c.crowdCut) << c.what;
        EXPECT_EQ(partlyRead(normal.pid()), !c.normalRead) << c.what;
        EXPECT_EQ(mapped(small), c.normalRead) << c.what;
        EXPECT_GE(table.unreadable, table.partlyRead.size()) << c.what;
        if (!c.crowdCut) {
            EXPECT_TRUE(mapped(crowded)) << c.what;
        }
        if (c.overlay) {
            EXPECT_NE(std::find(table.paths.begin(), table.paths.end(), crowdedAsMapped), table.paths.end()) << c.what;
        }
    }
    // The picture's own limits leave it unsure what only that process holds.
    if (::geteuid() == 0) {
        EXPECT_FALSE(InUseFiles::takePicture(scratch.path()).seesEveryProcess());
    }
}

}  // namespace
}  // namespace belmarin::test
