// Clean's course: the comment before the pause, the counts after it, the
// refusal when the settings cannot be used and the message that names their
// lines, and closing the window during a command.
#include "tests/course/CourseFixture.h"

#include "course/CommandTexts.h"
#include "course/SettingsTexts.h"
#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace belmarin::test {
namespace {

using namespace std::chrono_literals;

bool exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// View's rows after a Clean: each path with its reason.
std::map<std::string, std::string_view> viewRows(const CommandCourse::ViewList &left)
{
    std::map<std::string, std::string_view> rows;
    EXPECT_EQ(left.reasons.size(), left.paths.Count());
    for (std::size_t row = 0; row < std::min(left.paths.Count(), left.reasons.size()); ++row)
        rows.emplace(left.paths[row], left.reasons[row]);
    return rows;
}

TEST_F(CourseTest, CleanShowsTheCommentBeforeThePauseAndTheCountsAfterIt)
{
    file("a/f", 3);
    file("g", 4);
    course().scan();
    finish();

    course().clean();
    EXPECT_EQ(shown().LabelAction, "清除中,请等待...");
    EXPECT_FALSE(shown().PanelReportShown);
    ASSERT_TRUE(posted.runNext());
    EXPECT_EQ(shown().LabelComment, "所有临时文件夹中的文件已被清除!");
    EXPECT_EQ(shown().LabelTotalFile, "2") << "the counts wait for the pause to end";
    EXPECT_EQ(shown().LabelAction, "清除中,请等待...");
    EXPECT_FALSE(shown().PanelReportShown);

    clock.advance(1000ms);
    EXPECT_FALSE(course().running());
    EXPECT_EQ(shown().LabelAction, "清除操作已完成!");
    EXPECT_EQ(shown().LabelDirText, "子文件夹被移除:");
    EXPECT_EQ(shown().LabelFileText, "文件被清除:  ");
    EXPECT_EQ(shown().LabelSpaceText, "空间被收回:  ");
    EXPECT_EQ(shown().LabelTotalDir, "1");
    EXPECT_EQ(shown().LabelTotalFile, "2");
    EXPECT_EQ(shown().LabelTotalSpace, "7 字节");
    EXPECT_TRUE(shown().PanelReportShown);
    EXPECT_FALSE(shown().BitBtnCleanEnabled);
    EXPECT_EQ(clock.waits, std::vector({1000ms, 1000ms}));
    EXPECT_EQ(course().filesFound().Count(), 0U);
}

TEST_F(CourseTest, FilesTheSettingsKeepGetTheirOwnSentence)
{
    file("young", 1);
    CleanRules rules;
    rules.minimumAge = std::chrono::hours(1);
    course().cleaner().setRules(rules);
    course().scan();
    finish();
    course().clean();
    finish();
    EXPECT_EQ(shown().LabelComment, "一些文件按您的设置被保留!");
    EXPECT_EQ(shown().LabelTotalFile, "0");
}

// View lists what a Scan found; after a Clean, each entry the Clean met and
// left, with why; after the next Scan, what that one finds.
TEST_F(CourseTest, ViewListsWhatACleanLeftAndWhy)
{
    file("gone", 1);
    const std::string kept = file("kept.lock", 2);
    const std::string held = file("held", 3);
    const UniqueFd holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(holder);
    CleanRules rules;
    rules.keep = {"*.lock"};
    course().cleaner().setRules(rules);
    course().scan();
    finish();
    EXPECT_EQ(course().viewList().paths.Count(), 3U);
    EXPECT_TRUE(course().viewList().reasons.empty());

    course().clean();
    finish();
    const auto rows = viewRows(course().viewList());
    EXPECT_EQ(rows, (std::map<std::string, std::string_view>{{kept, "按您的设置保留"}, {held, "正在使用中"}}));

    course().scan();
    finish();
    EXPECT_EQ(course().viewList().paths.Count(), 2U);
    EXPECT_TRUE(course().viewList().reasons.empty());
}

// A folder kept whole: View says of each entry in it which entry kept it, and why.
TEST_F(CourseTest, ViewSaysWhatKeptAFolderWhole)
{
    const std::string held = file("w/held", 1);
    const std::string folder = held.substr(0, held.rfind('/'));
    const std::string sub = folder + "/sub";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    const std::string gone = file("gone", 1);
    const UniqueFd holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(holder);
    CleanRules rules;
    rules.whole = {"w"};
    course().cleaner().setRules(rules);
    course().scan();
    finish();
    course().clean();
    finish();
    EXPECT_FALSE(exists(gone));
    EXPECT_TRUE(exists(sub)) << "nothing of a folder kept whole goes, empty folders included";
    const auto rows = viewRows(course().viewList());
    const std::string_view why = "整个文件夹保留：其中 w/held 正在使用中";
    EXPECT_EQ(rows, (std::map<std::string, std::string_view>{{held, why}, {sub, why}, {folder, why}}));
    EXPECT_EQ(shown().LabelComment, "警告,一些文件还在使用中,不能被删除!");
}

TEST(CleanComment, TheWarningStandsForEveryFileLeftButThoseTheSettingsOrOtherUsersKept)
{
    const auto kept = [](std::vector<KeepReason> reasons, std::int64_t left) {
        CleanReport report;
        report.filesLeft = left;
        for (KeepReason reason : reasons)
            report.kept.push_back({nullptr, 0, reason});
        return text::cleanComment(report);
    };
    const std::string allGone = "所有临时文件夹中的文件已被清除!";
    const std::string bySettings = "一些文件按您的设置被保留!";
    const std::string warning = "警告,一些文件还在使用中,不能被删除!";
    const std::string othersLeft = "您的临时文件已被清除,其余属于其他用户或系统!";
    EXPECT_EQ(kept({}, 0), allGone);
    EXPECT_EQ(kept({KeepReason::notOwned, KeepReason::mountPoint, KeepReason::systemExcluded}, 3), othersLeft);
    EXPECT_EQ(kept({KeepReason::notOwned, KeepReason::rule}, 2), bySettings);
    EXPECT_EQ(kept({KeepReason::notOwned, KeepReason::inUse}, 2), warning);
    EXPECT_EQ(kept({KeepReason::rule}, 1), bySettings);
    EXPECT_EQ(kept({KeepReason::tooYoung, KeepReason::rule}, 2), bySettings);
    EXPECT_EQ(kept({KeepReason::rule, KeepReason::inUse}, 2), warning) << "the warning wins";
    EXPECT_EQ(kept({KeepReason::inUse}, 1), warning);
    EXPECT_EQ(kept({}, 1), warning) << "a file left with no reason given";
}

TEST_F(CourseTest, CleanRefusedForTheSettingsOnlySaysSo)
{
    const std::string kept = file("f", 1);
    course().refuseClean(text::cleanRefused);
    course().scan();
    finish();
    const int before = changes;
    course().clean();
    EXPECT_FALSE(course().running());
    EXPECT_EQ(shown().LabelComment, "设置文件有误,清除没有进行!");
    EXPECT_EQ(shown().LabelAction, "扫描操作完成!");
    EXPECT_GT(changes, before);
    EXPECT_TRUE(exists(kept));

    course().refuseClean({});
    course().clean();
    finish();
    EXPECT_FALSE(exists(kept));
}

// The message names each line that cannot be used, where it is, as written
// and why, one line each after a heading; a file that cannot be read is named
// without a line.
TEST(SettingsProblemsText, NamesEachLineAndWhatIsWrong)
{
    using enum SettingsProblemKind;
    LoadedSettings loaded;
    loaded.path = "/home/u/.config/belmarin/belmarin.conf";
    loaded.problems = {{badAge, 3, "MinimumAge=soon", "not an age", "in English"},
                       {unreadable, 0, {}, "Permission denied", "in English"}};
    EXPECT_EQ(text::settingsProblems(loaded),
              "设置文件中有无法使用的设置，改正之前不会进行清除：\n"
              "/home/u/.config/belmarin/belmarin.conf 第 3 行：MinimumAge=soon："
              "不是有效的时间长度（例如 7d、12h、1d12h、90min，或秒数）\n"
              "/home/u/.config/belmarin/belmarin.conf：文件存在，但无法读取");

    // Every kind has a reason of its own.
    std::set<std::string> reasons;
    for (const SettingsProblemKind kind :
         {unreadable, notKeyValue, badAge, badPattern, unknownKey, unmatchedQuote, danglingLink}) {
        const std::string line = text::settingsProblem("c", {kind, 1, "x", {}, {}});
        ASSERT_EQ(line.rfind("c 第 1 行：x：", 0), 0U) << line;
        EXPECT_GT(line.size(), std::string_view("c 第 1 行：x：").size()) << line;
        reasons.insert(line);
    }
    EXPECT_EQ(reasons.size(), 7U);

    loaded.problems.clear();
    EXPECT_EQ(text::settingsProblems(loaded), "设置文件中有无法使用的设置，改正之前不会进行清除：");
}

// The buttons' commands start nothing while one runs.
TEST_F(CourseTest, ACommandAskedForWhileOneRunsIsIgnored)
{
    const std::string kept = file("f", 1);
    course().scan();
    course().clean();
    course().scan();
    ASSERT_TRUE(posted.runNext());
    course().clean();
    clock.advance(1000ms);
    EXPECT_EQ(clock.waits.size(), 1U) << "a second command ran";
    EXPECT_EQ(shown().LabelAction, "扫描操作完成!");
    EXPECT_TRUE(exists(kept));
}

// Input that arrives just before the end still finds the command running.
TEST_F(CourseTest, TheFrontEndTakesInInputBeforeTheCommandEnds)
{
    file("f", 1);
    bool runningAtEnd = false;
    onEnding = [&] { runningAtEnd = course().running(); };
    course().scan();
    finish();
    EXPECT_TRUE(runningAtEnd);
}

class FolderOfFiles : public CourseTest {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i)
            files.push_back(file("f" + std::to_string(i), 5));
    }
    std::size_t filesLeft() const
    {
        return static_cast<std::size_t>(std::count_if(files.begin(), files.end(), exists));
    }
    std::vector<std::string> files;
};

// The worker is held at the third delete when the window closes: it stops at
// the next entry, the close waits for it, and nothing of it is shown.
TEST_F(FolderOfFiles, ClosingDuringACleanStopsItBetweenTwoFiles)
{
    course().scan();
    finish();
    os.deleteGate.closeAt(3);
    course().clean();
    ASSERT_TRUE(os.deleteGate.waitUntilReached());
    clock.advance(250ms);
    const WindowDisplay counting = shown();
    clock.onStop = [&] { os.deleteGate.open(); };  // once the stop is asked for

    course().close();
    EXPECT_FALSE(course().running());
    EXPECT_TRUE(course().closed());
    const std::size_t left = filesLeft();
    EXPECT_GT(left, 0U) << "the clean ran to its end";
    EXPECT_LE(left, files.size() - 2) << "the clean stopped before the files it had reached";
    EXPECT_FALSE(clock.ticking());

    ASSERT_TRUE(posted.runNext()) << "the worker's end is still posted";
    clock.advance(2000ms);
    EXPECT_EQ(shown(), counting) << "something of the stopped clean was shown";
    EXPECT_EQ(clock.waits.size(), 1U) << "only the scan paused";
    course().scan();
    EXPECT_FALSE(course().running()) << "a command started after the close";
}

TEST_F(FolderOfFiles, ClosingDuringThePauseShowsNoReport)
{
    course().scan();
    ASSERT_TRUE(posted.runNext());
    ASSERT_TRUE(clock.waiting());
    course().close();
    EXPECT_FALSE(clock.waiting());
    EXPECT_FALSE(shown().PanelReportShown);
    EXPECT_EQ(shown().LabelAction, "扫描中，请等待...");
}

// A window may close while the worker's last call is still queued on its
// thread: the call comes after the course has gone and must do nothing.
TEST_F(FolderOfFiles, ACallQueuedWhenTheCourseGoesDoesNothing)
{
    course().scan();
    course_.reset();  // waits for the worker, whose end is then queued
    EXPECT_TRUE(posted.runNext());
    EXPECT_FALSE(clock.waiting());
}

// The file list: what Scan found, then what Clean left.
TEST_F(FolderOfFiles, FilesFoundAreThoseOfTheLastCommand)
{
    course().scan();
    finish();
    EXPECT_EQ(course().filesFound().Count(), files.size());
    os.deleteGate.closeAt(4);
    course().clean();
    ASSERT_TRUE(os.deleteGate.waitUntilReached());
    clock.onStop = [&] { os.deleteGate.open(); };
    course().close();
    EXPECT_EQ(course().filesFound().Count(), files.size()) << "after a stop, the files scanned";
}

}  // namespace
}  // namespace belmarin::test
