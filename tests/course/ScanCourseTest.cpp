// Scan's course: the waiting text, the count growing on the clock's ticks,
// the totals set but hidden for the pause, then the report.
#include "tests/course/CourseFixture.h"

namespace belmarin::test {
namespace {

using namespace std::chrono_literals;

TEST_F(CourseTest, ScanCountsAsItGoesThenPausesThenReports)
{
    for (int folder = 0; folder < 4; ++folder)
        file("d" + std::to_string(folder) + "/f", 10);
    // The worker is held at the third folder it lists, before the last folder has been read, so
    // the scan is still running while the clock is moved on by hand.
    os.listGate.closeAt(3);

    course().scan();
    EXPECT_TRUE(course().running());
    EXPECT_EQ(shown().LabelAction, "扫描中，请等待...");
    EXPECT_EQ(shown().LabelComment, "文件夹是空的");
    EXPECT_FALSE(shown().PanelReportShown);
    ASSERT_TRUE(os.listGate.waitUntilReached());

    // At 249ms no tick is due yet, so the label has no count. One more millisecond brings the
    // first tick, and its count is not zero because entries were met before the gate.
    clock.advance(249ms);
    EXPECT_EQ(shown().LabelAction, "扫描中，请等待...") << "counted before the first tick";
    clock.advance(1ms);
    const std::string counting = shown().LabelAction;
    EXPECT_TRUE(counting.starts_with("扫描中，请等待... ")) << counting;
    EXPECT_NE(counting, "扫描中，请等待... 0");

    // Opening the gate lets the worker end. runNext runs its posted end on the test's thread,
    // which stops the tick and sets the totals: 4 folders and 4 files of 10 bytes, so 40 bytes.
    os.listGate.open();
    ASSERT_TRUE(posted.runNext());
    EXPECT_FALSE(clock.ticking());
    EXPECT_NE(shown().LabelAction, counting) << "the final count is shown, not one from a moment ago";
    EXPECT_EQ(shown().LabelTotalDir, "4");
    EXPECT_EQ(shown().LabelTotalFile, "4");
    EXPECT_EQ(shown().LabelTotalSpace, "40 字节");
    EXPECT_FALSE(shown().PanelReportShown) << "the pause shows nothing yet";
    EXPECT_TRUE(course().running());

    // The pause is recorded once, as 1000ms: at 999ms the course still runs, and the last
    // millisecond ends the wait and shows the report.
    clock.advance(999ms);
    EXPECT_FALSE(shown().PanelReportShown);
    EXPECT_TRUE(course().running());
    clock.advance(1ms);
    EXPECT_FALSE(course().running());
    EXPECT_EQ(shown().LabelAction, "扫描操作完成!");
    EXPECT_EQ(shown().LabelDirText, "子文件夹发现:");
    EXPECT_EQ(shown().LabelFileText, "文件发现:");
    EXPECT_EQ(shown().LabelSpaceText, "被占空间:");
    EXPECT_EQ(shown().LabelComment, "建议清除以回收上面的空间!");
    EXPECT_TRUE(shown().PanelReportShown);
    EXPECT_TRUE(shown().BitBtnCleanEnabled);
    EXPECT_TRUE(shown().BitBtnViewEnabled);
    EXPECT_EQ(clock.waits, std::vector{1000ms});
    EXPECT_EQ(course().filesFound().Count(), 4U);
}

// A quick scan, over before the first tick, never shows a count.
TEST_F(CourseTest, AScanOverBeforeTheFirstTickShowsNoCount)
{
    // The clock never advances here, so no tick falls due. The worker's end runs with the label
    // still as the scan started it.
    file("f");
    course().scan();
    ASSERT_TRUE(posted.runNext());
    EXPECT_EQ(shown().LabelAction, "扫描中，请等待...");
}

struct ScanCase {
    const char *name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    // Null means the case refuses no folder.
    const char *refused;  // a folder the finder cannot read, or none
    const char *comment;
    bool cleanEnabled;
    bool viewEnabled;
};

class ScanReportTest : public CourseTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(ScanReportTest, CommentAndButtonsFollowWhatWasFound)
{
    const ScanCase &c = GetParam();
    for (const std::string &path : c.files)
        file(path, 1);
    for (const std::string &path : c.folders)
        scratch.makeDir("temp/" + path);
    // A null refused leaves refusedName empty, which GatedServices takes as no folder being
    // refused.
    if (c.refused)
        os.refusedName = c.refused;
    course().scan();
    finish();
    EXPECT_EQ(shown().LabelComment, c.comment);
    EXPECT_EQ(shown().BitBtnCleanEnabled, c.cleanEnabled);
    EXPECT_EQ(shown().BitBtnViewEnabled, c.viewEnabled);
    EXPECT_TRUE(shown().PanelReportShown);
}

// Clean is enabled for folders alone, but View only when files are found. The unreadable-folder
// comment replaces the files comment, while both buttons stay enabled.
const ScanCase scanCases[] = {
    {"Empty", {}, {}, nullptr, "文件夹是空的", false, false},
    {"OnlyFolders", {}, {"a/b"}, nullptr, "文件夹是空的", true, false},
    {"Files", {"a/f", "g"}, {}, nullptr, "建议清除以回收上面的空间!", true, true},
    {"UnreadableFolderWinsOverFiles", {"g", "locked/f"}, {}, "locked", "警告,一些文件夹无法读取,未被统计!", true,
     true},
};

// Each case's name becomes the suffix of its test name, so names must differ and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, ScanReportTest, testing::ValuesIn(scanCases),
                         [](const testing::TestParamInfo<ScanCase> &info) { return info.param.name; });

// A second scan starts from a blank report: buttons off, panel hidden.
TEST_F(CourseTest, ScanningAgainHidesTheReportAndDisablesTheButtonsFirst)
{
    file("f", 3);
    course().scan();
    finish();
    ASSERT_TRUE(shown().BitBtnViewEnabled);
    course().scan();
    EXPECT_FALSE(shown().PanelReportShown);
    EXPECT_FALSE(shown().BitBtnCleanEnabled);
    EXPECT_FALSE(shown().BitBtnViewEnabled);
    finish();
    EXPECT_TRUE(shown().BitBtnViewEnabled);
}

// TMPDIR names a missing folder, so locateTempDir fails and LabelTempDir keeps its default value.
// Empty hooks are enough because no command is started.
TEST(CourseStart, WithoutATemporaryFolderTheCourseSaysSoAndShowsNone)
{
    ScratchDir scratch;
    ScopedTmpdir tmpdir(scratch / "missing");
    LinuxOsServices os;
    ManualClock clock;
    CommandCourse course(os, clock, {});
    EXPECT_FALSE(course.locateTempDir());
    EXPECT_EQ(course.display().LabelTempDir, WindowDisplay{}.LabelTempDir);
}

TEST_F(CourseTest, TheFolderIsShownAsTheSystemNamesIt)
{
    // The label ends with a separator even though the scratch folder was named without one.
    EXPECT_EQ(shown().LabelTempDir, scratch / "temp/");
}

}  // namespace
}  // namespace belmarin::test
