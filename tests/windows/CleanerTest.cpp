// Scan and Clean on Windows, on real folders through the Windows services.
#include "cleaner/TempCleaner.h"
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

namespace belmarin::test {
namespace {

class Cleaner : public TempFolderTest {
protected:
    TempCleaner cleaner{os};
};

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
    EXPECT_EQ(report.kept[0].path, held);
    EXPECT_EQ(report.kept[0].reason, KeepReason::inUse);
    EXPECT_TRUE(exists(held));
    EXPECT_FALSE(exists(in("sub")));
    EXPECT_TRUE(exists(root));
}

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
    EXPECT_EQ(scan.TotalSpace, 1);
    const CleanReport report = cleaner.clean();
    EXPECT_EQ(report.filesRemoved, 1);
    EXPECT_EQ(report.dirsRemoved, 1);
    EXPECT_TRUE(report.kept.empty());
    EXPECT_FALSE(exists(junction));
    EXPECT_TRUE(exists(farFile));
}

}  // namespace
}  // namespace belmarin::test
