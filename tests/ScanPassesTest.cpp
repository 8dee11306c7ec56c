// Scan's two passes run at the same time on two threads give what they give
// one after the other, and what the second gives alone, on a real tree of a
// few thousand entries.
#include "cleaner/TempCleaner.h"
#include "platform/posix/PosixOsServices.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TempCleanerInternals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace belmarin {
namespace {

// Real services that note how many folders they listed.
class CountingServices : public PosixOsServices {
public:
    explicit CountingServices(std::atomic<int> &listed) : listed_(listed) {}

    void enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard, std::uint32_t mask,
                         const EntrySink &sink) override
    {
        ++listed_;
        PosixOsServices::enumerateFolder(folders, folder, wildcard, mask, sink);
    }

private:
    std::atomic<int> &listed_;
};

struct ScanOutcome {
    ScanReport report;
    std::vector<std::string> files;
    std::uint64_t entriesCounted = 0;
    std::uint32_t attributesAfter = 0;
    std::int64_t dirCount = 0;
};

class ScanPasses : public testing::Test {
protected:
    ScanPasses()
    {
        // Forty folders, some nested, each with files of every kind the
        // passes tell apart: plain, hidden, read-only, a FIFO, a link, and
        // hidden and read-only folders.
        for (int top = 0; top < 40; ++top) {
            const std::string folder = "f" + std::to_string(top);
            for (int file = 0; file < 30; ++file)
                scratch.makeFile(folder + "/file" + std::to_string(file), static_cast<std::uint64_t>(top * file));
            scratch.makeFile(folder + "/.hidden", 3);
            scratch.makeFile(folder + "/sub/deeper/x", 1);
            ::chmod(scratch.makeFile(folder + "/readonly", 2).c_str(), 0444);
            ::mkfifo((scratch / folder + "/fifo").c_str(), 0600);
            ::symlink("file0", (scratch / folder + "/link").c_str());
            scratch.makeFile(folder + "/.hiddendir/y", 4);
            ::chmod(scratch.makeDir(folder + "/lockeddir").c_str(), 0555);
        }
    }

    enum class Passes { oneAfterTheOther, atTheSameTime, secondAlone };

    // One scan through a fresh cleaner, with a factory for passes at the same time.
    ScanOutcome scan(Passes passes)
    {
        const bool parallel = passes == Passes::atTheSameTime;
        std::atomic<int> listedBySecond{0};
        CountingServices os(listedBySecond);
        TempCleaner cleaner(os);
        EXPECT_TRUE(cleaner.locateTempDir());
        WorkMonitor monitor;
        cleaner.setMonitor(&monitor);
        std::atomic<int> listedByFirst{0};
        int made = 0;
        if (parallel) {
            cleaner.setServicesFactory([&] {
                ++made;
                return std::make_unique<CountingServices>(listedByFirst);
            });
        }
        ScanOutcome outcome;
        outcome.report = passes == Passes::secondAlone ? cleaner.scanInOnePass() : cleaner.scan();
        outcome.files = cleaner.filesFound().toVector();
        outcome.entriesCounted = monitor.entries.load();
        outcome.attributesAfter = TempCleanerInternals::finder(cleaner).Attributes().mask();
        outcome.dirCount = TempCleanerInternals::finder(cleaner).DirCount();
        // Each set of services listed the folders of one pass.
        EXPECT_EQ(made, parallel ? 1 : 0);
        EXPECT_EQ(listedByFirst > 0, parallel);
        EXPECT_EQ(listedBySecond.load(),
                  (passes == Passes::oneAfterTheOther ? 2 : 1) * (outcome.report.TotalDir + 1));
        return outcome;
    }

    test::ScratchDir scratch;
    test::ScopedTmpdir tmpdir{scratch.path()};
};

TEST_F(ScanPasses, AtTheSameTimeGiveWhatOneAfterTheOtherGive)
{
    const ScanOutcome sequential = scan(Passes::oneAfterTheOther);
    const ScanOutcome parallel = scan(Passes::atTheSameTime);
    // 40 folders of 5 subfolders each; the locked folders are listed but
    // their (empty) insides count too.
    EXPECT_EQ(sequential.report.TotalDir, 40 * 5);
    EXPECT_EQ(sequential.files.size(), 40U * 36);
    EXPECT_EQ(parallel.report.TotalDir, sequential.report.TotalDir);
    EXPECT_EQ(parallel.report.TotalFile, sequential.report.TotalFile);
    EXPECT_EQ(parallel.report.TotalSpace, sequential.report.TotalSpace);
    EXPECT_EQ(parallel.files, sequential.files);
    EXPECT_EQ(parallel.entriesCounted, sequential.entriesCounted);
    // Progress counts each entry once: every folder and every file, though
    // the second pass lists the files again.
    EXPECT_EQ(sequential.entriesCounted, static_cast<std::uint64_t>(sequential.report.TotalDir) + sequential.files.size());
    EXPECT_EQ(parallel.attributesAfter, sequential.attributesAfter);
    EXPECT_EQ(parallel.dirCount, sequential.dirCount);
}

// The files pass walks every folder too: alone, it gives Scan's counts and
// files, and lists each folder once.
TEST_F(ScanPasses, TheSecondPassAloneGivesWhatBothGive)
{
    const ScanOutcome both = scan(Passes::oneAfterTheOther);
    const ScanOutcome alone = scan(Passes::secondAlone);
    EXPECT_EQ(alone.report.TotalDir, both.report.TotalDir);
    EXPECT_EQ(alone.report.TotalFile, both.report.TotalFile);
    EXPECT_EQ(alone.report.TotalSpace, both.report.TotalSpace);
    EXPECT_EQ(alone.report.unreadable, both.report.unreadable);
    EXPECT_EQ(alone.files, both.files);
    EXPECT_EQ(alone.attributesAfter, both.attributesAfter);
    // Progress then counts the files only.
    EXPECT_EQ(alone.entriesCounted, both.files.size());
}

TEST_F(ScanPasses, StayOneAfterTheOtherWhenTheyCannotRunApart)
{
    struct Case {
        const char *label;
        bool otherFolder;  // the factory's services see another temporary folder
        bool handler;      // FindFile1 has an event handler the first pass must call
    };
    const std::vector<Case> cases = {{"services for another folder", true, false}, {"an event handler", false, true}};
    const ScanOutcome sequential = scan(Passes::oneAfterTheOther);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PosixOsServices os;
        TempCleaner cleaner(os);
        ASSERT_TRUE(cleaner.locateTempDir());
        std::atomic<int> listedByFactory{0};
        const std::string other = scratch.makeDir("other");
        cleaner.setServicesFactory([&] {
            test::ScopedTmpdir elsewhere(c.otherFolder ? other : scratch.path());
            return std::make_unique<CountingServices>(listedByFactory);
        });
        int walked = 0;
        if (c.handler)
            TempCleanerInternals::finder(cleaner).OnNewPath = [&](TFindFile &, const std::string &, bool &) {
                ++walked;
            };
        const ScanReport report = cleaner.scan();
        EXPECT_EQ(listedByFactory.load(), 0);
        EXPECT_EQ(report.TotalDir, sequential.report.TotalDir + 1);  // "other" is one more
        EXPECT_EQ(walked, c.handler ? 2 * (report.TotalDir + 1) : 0);
        ::rmdir(other.c_str());
    }
}

}  // namespace
}  // namespace belmarin
