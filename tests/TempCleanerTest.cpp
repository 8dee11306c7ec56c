// Scan and Clean without a window, on real folders through the real services.
#include "cleaner/TempCleaner.h"
#include "platform/linux/LinuxOsServices.h"
#include "tests/support/HookedDeletes.h"
#include "tests/support/PastHiddenUseGrace.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TempCleanerInternals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace belmarin {
namespace {

class TempCleanerTest : public testing::Test {
protected:
    // Builds the services and the cleaner once the test has laid out its tree.
    // Past the grace for folders changed lately, the folders a clean empties
    // go as root and as an ordinary user.
    TempCleaner &cleaner()
    {
        if (!cleaner_) {
            os_.emplace();
            cleaner_.emplace(*os_);
            EXPECT_TRUE(cleaner_->locateTempDir());
        }
        return *cleaner_;
    }

    bool exists(const std::string &relative) const
    {
        struct stat st {};
        return ::lstat((scratch / relative).c_str(), &st) == 0;
    }

    test::ScratchDir scratch;
    test::ScopedTmpdir tmpdir{scratch.path()};

private:
    std::optional<test::PastHiddenUseGrace<LinuxOsServices>> os_;
    std::optional<TempCleaner> cleaner_;
};

TEST_F(TempCleanerTest, TempDirGetsOneSeparator)
{
    EXPECT_EQ(cleaner().TempDir(), scratch.path() + "/");
    test::ScopedTmpdir withSeparator(scratch.path() + "/");
    LinuxOsServices os;
    TempCleaner other(os);
    ASSERT_TRUE(other.locateTempDir());
    EXPECT_EQ(other.TempDir(), scratch.path() + "/");
}

TEST_F(TempCleanerTest, NoTempDirWhenTheFolderIsMissing)
{
    test::ScopedTmpdir missing(scratch / "missing");
    LinuxOsServices os;
    TempCleaner other(os);
    EXPECT_FALSE(other.locateTempDir());
    EXPECT_EQ(other.TempDir(), "");
}

TEST_F(TempCleanerTest, ScanCountsFoldersFilesAndBytes)
{
    scratch.makeFile("a", 100);
    scratch.makeFile(".hidden", 20);
    scratch.makeFile("one/b", 3);
    scratch.makeFile("one/two/c", 4);
    scratch.makeDir(".hiddendir");
    const std::string locked = scratch.makeDir("locked");
    ::chmod(locked.c_str(), 0555);

    const ScanReport report = cleaner().scan();
    EXPECT_EQ(report.TotalDir, 4);  // one, one/two, .hiddendir, locked
    EXPECT_EQ(report.TotalFile, 4);
    EXPECT_EQ(report.TotalSpace, 127);
    // The files-only pass is what is left for View and Clean, breadth-first.
    const auto &files = cleaner().filesFound();
    ASSERT_EQ(files.Count(), 4U);
    EXPECT_EQ(files[2], scratch / "one/b");
    EXPECT_EQ(files[3], scratch / "one/two/c");
    EXPECT_EQ(TempCleanerInternals::finder(cleaner()).Attributes(), kDefaultAttributes);
}

// The folders counted are those walked, whatever comes and goes meanwhile.
TEST_F(TempCleanerTest, EntriesAppearingDuringTheWalkDoNotSkewTheFolderCount)
{
    scratch.makeFile("sub/a", 1);
    scratch.makeDir("other");
    int folders = 0;
    TempCleanerInternals::finder(cleaner()).BeforeEachFolder = [&](TFindFile &) {
        // The top folder is listed: what appears in it now is not met.
        if (++folders == 2) {
            for (int i = 0; i < 5; ++i)
                scratch.makeFile("new" + std::to_string(i), 1);
            scratch.makeDir("late");
        }
    };
    const ScanReport report = cleaner().scan();
    EXPECT_EQ(folders, 3);
    EXPECT_EQ(report.TotalDir, 2);
    EXPECT_EQ(report.TotalFile, 1);
}

TEST_F(TempCleanerTest, CleanReportsWhatItRemoved)
{
    scratch.makeFile("a", 10);
    scratch.makeFile("deep/1/2/3/4/5/b", 20);
    scratch.makeDir("empty/nested");
    const std::string readOnly = scratch.makeFile("readonly", 5);
    ::chmod(readOnly.c_str(), 0444);

    const ScanReport scan = cleaner().scan();
    ASSERT_EQ(scan.TotalDir, 8);
    const CleanReport report = cleaner().clean();
    EXPECT_EQ(report.filesRemoved, 3);
    EXPECT_EQ(report.bytesRecovered, 35);
    EXPECT_EQ(report.dirsRemoved, 8);
    EXPECT_EQ(report.filesLeft, 0);
    EXPECT_EQ(cleaner().filesFound().Count(), 0U);
    EXPECT_TRUE(exists(""));
    EXPECT_FALSE(exists("deep"));
    EXPECT_FALSE(exists("empty"));
}

TEST_F(TempCleanerTest, ChangesAfterTheScanNeverMakeTheReportNegative)
{
    scratch.makeFile("old", 10);
    const std::string growing = scratch.makeFile("growing", 10);
    cleaner().scan();

    // After the scan: a new file, a new folder with a file, and a file grown.
    scratch.makeFile("new", 1000);
    scratch.makeFile("newdir/inside", 1000);
    std::ofstream(growing, std::ios::app) << std::string(90, 'y');

    const CleanReport report = cleaner().clean();
    EXPECT_EQ(report.filesRemoved, 2);
    EXPECT_EQ(report.bytesRecovered, 110);  // what the files held when deleted
    EXPECT_EQ(report.dirsRemoved, 0);
    EXPECT_EQ(report.filesLeft, 2);
    EXPECT_TRUE(exists("new"));
    EXPECT_TRUE(exists("newdir/inside"));
    EXPECT_EQ(cleaner().filesFound().toVector(),
              (std::vector<std::string>{scratch / "new", scratch / "newdir/inside"}));
}

TEST_F(TempCleanerTest, AFolderHoldingAFileInUseStaysWithItsAncestors)
{
    const std::string busy = scratch.makeFile("keep/inner/busy", 7);
    scratch.makeFile("keep/gone", 1);
    scratch.makeDir("keep/inner/empty");
    std::ifstream holder(busy);
    ASSERT_TRUE(holder.is_open());

    cleaner().scan();
    const CleanReport report = cleaner().clean();
    EXPECT_EQ(report.filesRemoved, 1);
    EXPECT_EQ(report.dirsRemoved, 1);  // keep/inner/empty only
    EXPECT_EQ(report.filesLeft, 1);
    EXPECT_TRUE(exists("keep/inner/busy"));
    EXPECT_FALSE(exists("keep/gone"));
    EXPECT_EQ(cleaner().filesFound().toVector(), (std::vector<std::string>{busy}));
}

// Without the walks after the clean, the files left are those it kept: a
// file made meanwhile is not among them, nor is one already gone. A dry run
// leaves all it found.
TEST_F(TempCleanerTest, WithoutTheCountingWalksWhatIsLeftIsWhatWasKept)
{
    const std::string busy = scratch.makeFile("busy", 3);
    const std::string ruled = scratch.makeFile("sub/ruled", 2);
    scratch.makeFile("sub/plain", 1);
    const std::string vanishing = scratch.makeFile("vanishing", 1);
    std::ifstream holder(busy);
    ASSERT_TRUE(holder.is_open());
    for (const bool dryRun : {true, false}) {
        CleanRules rules{.dryRun = dryRun, .keep = {"sub/ruled"}};
        rules.countLeftByWalking = false;
        cleaner().setRules(rules);
        WorkMonitor monitor;
        cleaner().setMonitor(&monitor);
        ASSERT_EQ(cleaner().scan().TotalFile, 4);
        if (!dryRun) {
            ASSERT_EQ(::unlink(vanishing.c_str()), 0);
            scratch.makeFile("made-meanwhile", 1);
        }
        const CleanReport report = cleaner().clean();
        cleaner().setMonitor(nullptr);
        // Progress counts every entry Scan met and every one Clean judged,
        // whatever kept it: four files and a folder each.
        EXPECT_EQ(monitor.entries.load(), 10U) << dryRun;
        EXPECT_EQ(report.filesLeft, dryRun ? 4 : 2) << dryRun;
        EXPECT_EQ(report.filesRemoved, dryRun ? 2 : 1) << dryRun;
        EXPECT_EQ(cleaner().filesFound().Count(), 0U) << dryRun;
    }
    EXPECT_TRUE(exists("busy"));
    EXPECT_TRUE(exists("sub/ruled"));
    EXPECT_TRUE(exists("made-meanwhile"));
    EXPECT_FALSE(exists("sub/plain"));
}

// The real services with a clock `ahead` of the machine's, telling how
// their changes were shared out. A stop may be asked after a worker's first
// delete.
class SharingServices : public LinuxOsServices {
public:
    explicit SharingServices(std::chrono::seconds ahead = {}) : ahead_(ahead) {}

    std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &rules = {}) override
    {
        return test::HookedDeletes::wrap(
            LinuxOsServices::prepareDeletes(rules), [this] { ++deletesHere; },
            [this](Deletes &real) -> std::unique_ptr<Deleter> {
                std::unique_ptr<Deleter> worker = real.worker();
                if (!worker)
                    return nullptr;
                ++workersGiven;
                return std::make_unique<Watched>(std::move(worker), *this);
            });
    }

    std::atomic<int> deletesHere{0};
    std::atomic<int> deletesByWorkers{0};
    std::atomic<int> folderRemovalsByWorkers{0};
    int workersGiven = 0;
    WorkMonitor *stopAfterAWorkersFirstDelete = nullptr;

protected:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now() + ahead_; }

private:
    class Watched : public Deleter {
    public:
        Watched(std::unique_ptr<Deleter> real, SharingServices &services) : real_(std::move(real)), services_(services)
        {
        }
        Removal deleteFileIn(std::string_view folder, std::string_view name) override
        {
            const Removal removal = real_->deleteFileIn(folder, name);
            ++services_.deletesByWorkers;
            if (services_.stopAfterAWorkersFirstDelete)
                services_.stopAfterAWorkersFirstDelete->stop = true;
            return removal;
        }
        Removal removeFolder(std::string_view path) override
        {
            ++services_.folderRemovalsByWorkers;
            return real_->removeFolder(path);
        }

    private:
        std::unique_ptr<Deleter> real_;
        SharingServices &services_;
    };

    std::chrono::seconds ahead_;
};

// Enough files, and enough folders, for the files and the folders to be shared out.
constexpr int kFolders = 4200;
constexpr int kFilesPerFolder = 2;

std::string nthFile(int folder, int file) { return "f" + std::to_string(folder) + "/file" + std::to_string(file); }

// A machine with one core gets one worker, and nothing to share.
bool deletesCanBeShared() { return std::thread::hardware_concurrency() >= 2; }

// How a clean is asked for: after its scan, or walking and deleting at once.
enum class Command { scanThenClean, scanAndClean };

std::string commandName(const testing::TestParamInfo<Command> &info)
{
    return info.param == Command::scanThenClean ? "ScanThenClean" : "ScanAndClean";
}

class SharedDeletesTest : public TempCleanerTest, public testing::WithParamInterface<Command> {
protected:
    // The files in the order the walk meets them, as the clean will.
    std::vector<std::string> filesInWalkOrder(TempCleaner &cleaner)
    {
        cleaner.scan();
        return cleaner.filesFound().toVector();
    }

    CleanReport clean(TempCleaner &cleaner)
    {
        return GetParam() == Command::scanThenClean ? cleaner.clean() : cleaner.scanAndClean();
    }
};

INSTANTIATE_TEST_SUITE_P(BothCommands, SharedDeletesTest,
                         testing::Values(Command::scanThenClean, Command::scanAndClean), commandName);

// The first and the last file met are held open, the one halfway is kept
// by a pattern: each worker has a file to keep. All else is old enough for
// the minimum age before the clean, and so are the folders it empties,
// whichever worker emptied them: each counts as it was before the clean
// changed it.
TEST_P(SharedDeletesTest, DeletesSharedOutByFolderAreJudgedAndReportedAsOne)
{
    if (!deletesCanBeShared())
        GTEST_SKIP() << "one core: the deletes are not shared out";
    std::int64_t bytes = 0;
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file) {
            scratch.makeFile(nthFile(folder, file), static_cast<std::uint64_t>(file));
            bytes += file;
        }
    // Entries change at most a second after they were made: against a clock
    // an hour less a second ahead, the tree is old enough from the next second
    // on, and a folder changed by the clean is not.
    const std::time_t made = std::time(nullptr);
    while (std::time(nullptr) == made)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    SharingServices os(std::chrono::seconds(3599));
    TempCleaner cleaner(os);
    ASSERT_TRUE(cleaner.locateTempDir());
    const std::vector<std::string> found = filesInWalkOrder(cleaner);
    ASSERT_EQ(found.size(), static_cast<std::size_t>(kFolders * kFilesPerFolder));
    const std::string &firstHeld = found.front();
    const std::string &ruled = found[found.size() / 2];
    const std::string &lastHeld = found.back();
    std::ifstream holdFirst(firstHeld), holdLast(lastHeld);
    ASSERT_TRUE(holdFirst.is_open() && holdLast.is_open());
    std::int64_t keptBytes = 0;
    for (const std::string &path : {firstHeld, ruled, lastHeld}) {
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        keptBytes += status.st_size;
    }
    cleaner.setRules({.minimumAge = std::chrono::seconds(3600),
                      .keep = {ruled.substr(scratch.path().size() + 1)},
                      .listDeleted = true});
    const CleanReport report = clean(cleaner);

    EXPECT_GE(os.workersGiven, 1);
    EXPECT_GT(os.deletesByWorkers.load(), 0);
    // Walking and deleting at once, this thread deletes only what is left
    // when the walk is done, which may be nothing.
    if (GetParam() == Command::scanThenClean) {
        EXPECT_GT(os.deletesHere.load(), 0);
    }
    EXPECT_EQ(os.deletesHere + os.deletesByWorkers, kFolders * kFilesPerFolder - 1);
    EXPECT_GT(os.folderRemovalsByWorkers.load(), 0);
    EXPECT_EQ(report.filesRemoved, kFolders * kFilesPerFolder - 3);
    EXPECT_EQ(report.bytesRecovered, bytes - keptBytes);
    EXPECT_EQ(report.dirsRemoved, kFolders - 3);
    EXPECT_EQ(report.filesLeft, 3);
    EXPECT_EQ(cleaner.lastScan().TotalFile, kFolders * kFilesPerFolder);
    std::vector<std::string> expectedDeleted;
    for (const std::string &path : found)
        if (path != firstHeld && path != ruled && path != lastHeld)
            expectedDeleted.push_back(path);
    EXPECT_EQ(report.deleted, expectedDeleted);
    const std::vector<std::pair<std::string, KeepReason>> expectedKept{
        {firstHeld, KeepReason::inUse}, {ruled, KeepReason::rule}, {lastHeld, KeepReason::inUse}};
    ASSERT_EQ(report.kept.size(), expectedKept.size());
    for (std::size_t i = 0; i < expectedKept.size(); ++i) {
        EXPECT_EQ(report.kept[i].path(), expectedKept[i].first);
        EXPECT_EQ(report.kept[i].reason, expectedKept[i].second) << expectedKept[i].first;
    }
}

// A stop ends a worker at its next file, and the walk if it still goes on,
// and the report counts what is left of what was found exactly, whichever
// thread deleted what.
TEST_P(SharedDeletesTest, AStopEndsEveryWorkerAndWhatIsLeftIsCounted)
{
    if (!deletesCanBeShared())
        GTEST_SKIP() << "one core: the deletes are not shared out";
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            scratch.makeFile(nthFile(folder, file), 1);
    SharingServices os;
    TempCleaner cleaner(os);
    ASSERT_TRUE(cleaner.locateTempDir());
    WorkMonitor monitor;
    cleaner.setMonitor(&monitor);
    os.stopAfterAWorkersFirstDelete = &monitor;
    if (GetParam() == Command::scanThenClean)
        cleaner.scan();
    const CleanReport report = clean(cleaner);

    ASSERT_TRUE(report.stopped);
    EXPECT_EQ(os.deletesByWorkers.load(), 1);
    std::int64_t onDisk = 0;
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            onDisk += exists(nthFile(folder, file)) ? 1 : 0;
    EXPECT_EQ(report.filesRemoved, kFolders * kFilesPerFolder - onDisk);
    EXPECT_EQ(report.filesLeft, cleaner.lastScan().TotalFile - report.filesRemoved);
    // Files the walk never reached are not counted.
    if (GetParam() == Command::scanThenClean) {
        EXPECT_EQ(report.filesLeft, onDisk);
    } else {
        EXPECT_LE(report.filesLeft, onDisk);
    }
    EXPECT_EQ(report.bytesRecovered, report.filesRemoved);
}

}  // namespace
}  // namespace belmarin
