// Scan and Clean without a window, on real folders through the real services.
#include "cleaner/TempCleaner.h"
#include "platform/posix/PosixOsServices.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TempCleanerInternals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

namespace belmarin {
namespace {

class TempCleanerTest : public testing::Test {
protected:
    // Builds the services and the cleaner once the test has laid out its tree.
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
    std::optional<PosixOsServices> os_;
    std::optional<TempCleaner> cleaner_;
};

TEST_F(TempCleanerTest, TempDirGetsOneSeparator)
{
    EXPECT_EQ(cleaner().TempDir(), scratch.path() + "/");
    test::ScopedTmpdir withSeparator(scratch.path() + "/");
    PosixOsServices os;
    TempCleaner other(os);
    ASSERT_TRUE(other.locateTempDir());
    EXPECT_EQ(other.TempDir(), scratch.path() + "/");
}

TEST_F(TempCleanerTest, NoTempDirWhenTheFolderIsMissing)
{
    test::ScopedTmpdir missing(scratch / "missing");
    PosixOsServices os;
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

TEST_F(TempCleanerTest, FilesAppearingBetweenThePassesDoNotSkewTheFolderCount)
{
    scratch.makeFile("sub/a", 1);
    scratch.makeDir("other");
    int runs = 0;
    TempCleanerInternals::finder(cleaner()).AfterExecute = [&](TFindFile &) {
        if (++runs == 1) {
            for (int i = 0; i < 5; ++i)
                scratch.makeFile("new" + std::to_string(i), 1);
        }
    };
    const ScanReport report = cleaner().scan();
    EXPECT_EQ(report.TotalDir, 2);
    EXPECT_EQ(report.TotalFile, 6);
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

}  // namespace
}  // namespace belmarin
