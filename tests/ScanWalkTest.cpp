// Scan walks a real tree of a few thousand entries once: it lists each folder
// once, counts each entry once for progress, and gives the counts and the
// files that listing everything and then the files alone would give.
#include "cleaner/TempCleaner.h"
#include "platform/linux/LinuxOsServices.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TempCleanerInternals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace belmarin {
namespace {

// Real services that note how many folders they listed.
class CountingServices : public LinuxOsServices {
public:
    FolderListing enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                  std::uint32_t mask, const EntrySink &sink) override
    {
        ++listed;
        return LinuxOsServices::enumerateFolder(folders, folder, wildcard, mask, sink);
    }

    int listed = 0;
};

class ScanWalk : public testing::Test {
protected:
    ScanWalk()
    {
        // Forty folders, some nested, each with files of every kind a walk
        // tells apart: plain, hidden, read-only, a FIFO, a link, and hidden
        // and read-only folders.
        for (int top = 0; top < 40; ++top) {
            const std::string folder = "f" + std::to_string(top);
            for (int file = 0; file < 30; ++file) {
                const auto size = static_cast<std::uint64_t>(top * file);
                scratch.makeFile(folder + "/file" + std::to_string(file), size);
                bytes += static_cast<std::int64_t>(size);
            }
            scratch.makeFile(folder + "/.hidden", 3);
            scratch.makeFile(folder + "/sub/deeper/x", 1);
            ::chmod(scratch.makeFile(folder + "/readonly", 2).c_str(), 0444);
            ::mkfifo((scratch / folder + "/fifo").c_str(), 0600);
            ::symlink("file0", (scratch / folder + "/link").c_str());
            scratch.makeFile(folder + "/.hiddendir/y", 4);
            ::chmod(scratch.makeDir(folder + "/lockeddir").c_str(), 0555);
            bytes += 3 + 1 + 2 + 4;
        }
    }

    test::ScratchDir scratch;
    test::ScopedTmpdir tmpdir{scratch.path()};
    std::int64_t bytes = 0;  // of the regular files made
};

TEST_F(ScanWalk, ListsEachFolderOnceAndCountsEachEntryOnce)
{
    CountingServices os;
    TempCleaner cleaner(os);
    ASSERT_TRUE(cleaner.locateTempDir());
    WorkMonitor monitor;
    cleaner.setMonitor(&monitor);
    const ScanReport report = cleaner.scan();

    // 40 folders of 5 subfolders each; the locked folders are listed, and
    // their (empty) insides count too. Each holds 36 files, the FIFO and
    // the link among them; a link counts no bytes of its target.
    EXPECT_EQ(report.TotalDir, 40 * 5);
    EXPECT_EQ(report.TotalFile, 40 * 36);
    EXPECT_GE(report.TotalSpace, bytes);
    EXPECT_LE(report.TotalSpace, bytes + 40 * 64);
    EXPECT_EQ(cleaner.filesFound().Count(), 40U * 36);
    EXPECT_TRUE(report.unreadable.empty());
    EXPECT_EQ(os.listed, report.TotalDir + 1);
    // Progress counts every folder and every file once.
    EXPECT_EQ(monitor.entries.load(), static_cast<std::uint64_t>(report.TotalDir) + 40U * 36);
    // The finder is left set for the files, folders left out.
    EXPECT_FALSE(TempCleanerInternals::finder(cleaner).Attributes().contains(TAttrOption::ffDirectory));
}

// The files Scan lists are those a walk listing everything finds, less the
// folders, in the same order; its folder count is theirs.
TEST_F(ScanWalk, GivesWhatListingEverythingGives)
{
    LinuxOsServices os;
    TempCleaner cleaner(os);
    ASSERT_TRUE(cleaner.locateTempDir());
    const ScanReport report = cleaner.scan();
    const std::vector<std::string> files = cleaner.filesFound().toVector();

    TFindFile everything(os);
    TAttrOptions attributes = kDefaultAttributes;
    attributes.include(TAttrOption::ffDirectory);
    everything.SetAttributes(attributes);
    everything.SetDirectory(cleaner.TempDir());
    everything.SetRecurse(true);
    everything.Execute();
    std::vector<std::string> listedFiles;
    std::int64_t folders = 0;
    for (const std::string &path : everything.Files()) {
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
        if (S_ISDIR(status.st_mode))
            ++folders;
        else
            listedFiles.push_back(path);
    }
    EXPECT_EQ(report.TotalDir, folders);
    EXPECT_EQ(files, listedFiles);
}

// An event handler on the finder sees each folder once.
TEST_F(ScanWalk, CallsTheFindersHandlerOnceForEachFolder)
{
    LinuxOsServices os;
    TempCleaner cleaner(os);
    ASSERT_TRUE(cleaner.locateTempDir());
    int walked = 0;
    TempCleanerInternals::finder(cleaner).OnNewPath = [&](TFindFile &, const std::string &, bool &) { ++walked; };
    const ScanReport report = cleaner.scan();
    EXPECT_EQ(walked, report.TotalDir + 1);
}

}  // namespace
}  // namespace belmarin
