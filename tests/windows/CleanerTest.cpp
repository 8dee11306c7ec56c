// Scan and Clean on Windows, on real folders through the Windows services.
#include "cleaner/TempCleaner.h"
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

namespace belmarin::test {
namespace {

// Each test gets a TempCleaner built on the fixture's services `os`.
class Cleaner : public TempFolderTest {
protected:
    TempCleaner cleaner{os};
};

// Totals: four folders (sub, inner, empty, 临时), five files, and 10+20+30+2+5 = 67 bytes. The clean
// removes 62 bytes, the read-only c.txt included; only held.txt, held open, stays.
TEST_F(Cleaner, CleanLeavesOnlyTheFileInUseAndTheFolderItself)
{
    scratch.makeFile("tmp/a.txt", 10);
    scratch.makeFile("tmp/sub/b.txt", 20);
    ASSERT_TRUE(setAttributes(scratch.makeFile("tmp/sub/inner/c.txt", 30), FILE_ATTRIBUTE_READONLY));
    scratch.makeDir("tmp/sub/empty");
    scratch.makeFile("tmp/临时/文件.txt", 2);
    const std::string held = scratch.makeFile("tmp/held.txt", 5);
    const UniqueHandle holder = holdOpen(held);

    ASSERT_TRUE(cleaner.locateTempDir());
    // The temporary folder is reported as the fixture's root with a trailing backslash.
    EXPECT_EQ(cleaner.TempDir(), root + "\\");
    const ScanReport scan = cleaner.scan();
    EXPECT_EQ(scan.TotalDir, 4);
    EXPECT_EQ(scan.TotalFile, 5);
    EXPECT_EQ(scan.TotalSpace, 67);

    const CleanReport report = cleaner.clean();
    EXPECT_FALSE(report.useUnknown);
    EXPECT_EQ(report.filesRemoved, 4);
    EXPECT_EQ(report.bytesRecovered, 62);
    EXPECT_EQ(report.dirsRemoved, 4);
    EXPECT_EQ(report.filesLeft, 1);
    ASSERT_EQ(report.kept.size(), 1U);
    EXPECT_EQ(report.kept[0].path(), held);
    EXPECT_EQ(report.kept[0].reason, KeepReason::inUse);
    EXPECT_TRUE(exists(held));
    EXPECT_FALSE(exists(in("sub")));
    EXPECT_TRUE(exists(root));
}

// What a dry run promises, the clean then does: the same files, bytes and
// folders, the same entries kept.
TEST_F(Cleaner, DryRunPromisesWhatTheCleanDoes)
{
    scratch.makeFile("tmp/a.txt", 10);
    scratch.makeFile("tmp/deep/er/still/b.txt", 20);
    scratch.makeDir("tmp/deep/empty");
    scratch.makeDir("tmp/alone");
    const std::string held = scratch.makeFile("tmp/busy/held.txt", 5);
    scratch.makeFile("tmp/busy/free.txt", 7);
    const UniqueHandle holder = holdOpen(held);

    // Each run sets its rules afresh and repeats locate and scan before cleaning, so the dry run
    // and the real clean start from the same state.
    const auto cleanOnce = [&](bool dryRun) {
        CleanRules rules;
        rules.dryRun = dryRun;
        cleaner.setRules(rules);
        EXPECT_TRUE(cleaner.locateTempDir());
        cleaner.scan();
        return cleaner.clean();
    };
    const CleanReport promised = cleanOnce(true);
    // The dry run must have removed nothing.
    EXPECT_TRUE(exists(in("deep/er/still/b.txt")));
    EXPECT_TRUE(exists(in("alone")));
    const CleanReport done = cleanOnce(false);
    EXPECT_EQ(done.dirsRemoved, 5);  // deep, er, still, empty, alone; busy stays
    EXPECT_EQ(promised.dirsRemoved, done.dirsRemoved);
    EXPECT_EQ(promised.filesRemoved, done.filesRemoved);
    EXPECT_EQ(promised.bytesRecovered, done.bytesRecovered);
    // Kept entries are compared position by position, so the dry run must also list them in the
    // same order.
    ASSERT_EQ(promised.kept.size(), done.kept.size());
    for (std::size_t i = 0; i < done.kept.size(); ++i) {
        EXPECT_EQ(promised.kept[i].path(), done.kept[i].path());
        EXPECT_EQ(promised.kept[i].reason, done.kept[i].reason);
    }
}

// The junction inside tmp leads to the outside folder; the test is skipped where a junction cannot
// be made.
TEST_F(Cleaner, JunctionGoesAndWhatItLeadsToStays)
{
    const std::string farFile = scratch.makeFile("outside/keep/farFile.txt", 9);
    const std::string junction = scratch.makeDir("tmp/junction");
    if (!makeJunction(junction, outside))
        GTEST_SKIP() << "this system cannot make junctions (Wine 8 answers FSCTL_SET_REPARSE_POINT as not supported)";
    scratch.makeFile("tmp/mine.txt", 1);

    ASSERT_TRUE(cleaner.locateTempDir());
    const ScanReport scan = cleaner.scan();
    // Listed, not entered: nothing of what lies behind it is counted.
    EXPECT_EQ(scan.TotalDir, 0);
    // Only mine.txt's single byte is counted; the 9 bytes of farFile behind the junction are not.
    EXPECT_EQ(scan.TotalSpace, 1);
    const CleanReport report = cleaner.clean();
    EXPECT_EQ(report.filesRemoved, 1);
    // The single folder removed is the junction itself, while farFile, which it leads to, must
    // still exist.
    EXPECT_EQ(report.dirsRemoved, 1);
    EXPECT_TRUE(report.kept.empty());
    EXPECT_FALSE(exists(junction));
    EXPECT_TRUE(exists(farFile));
}

}  // namespace
}  // namespace belmarin::test
