// Scan, View and About through the main window, on real folders.
#include "tests/MainWindowTest.h"

#include "app/About.h"
#include "app/Unit2.h"

#include <QAbstractItemView>
#include <QLocale>

#include <sys/stat.h>

#include <filesystem>

namespace belmarin::test {
namespace {

using namespace std::chrono_literals;

// "12,345 字节" with the separator of the locale the program runs in.
QString bytesText(int thousands, int units)
{
    // Pads the units to three digits, so (13, 346) gives "13" + separator + "346 字节" and (1, 5)
    // would give "1" + separator + "005 字节". Taking the separator from QLocale::system() keeps the
    // expectation in step with the window's own formatting, whatever locale the tests run in.
    return QString::number(thousands) + QLocale::system().groupSeparator() +
           QStringLiteral("%1 字节").arg(units, 3, 10, QLatin1Char('0'));
}

// One folder layout and the report the window must show for it: layOut fills the fixture's tree
// before Scan is clicked, and dirs, files and space are the exact label texts expected.
struct ScanCase {
    const char *name;
    std::function<void(const TempTree &)> layOut;
    QString dirs, files, space;
    bool cleanEnabled, viewEnabled;
    QString comment;
};

class ScanWindowTest : public MainWindowTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(ScanWindowTest, ReportsWhatTheFolderHolds)
{
    const ScanCase &c = GetParam();
    c.layOut(tree);
    click("BitBtnScan");

    // Exactly one pause of one second is recorded between the passes and the results, no more and
    // no less.
    EXPECT_EQ(clock().pauses(), std::vector{1000ms});
    EXPECT_TRUE(reportShown());
    EXPECT_EQ(text("LabelAction"), "扫描操作完成!");
    EXPECT_EQ(text("LabelDirText"), "子文件夹发现:");
    EXPECT_EQ(text("LabelFileText"), "文件发现:");
    EXPECT_EQ(text("LabelSpaceText"), "被占空间:");
    EXPECT_EQ(text("LabelTotalDir"), c.dirs);
    EXPECT_EQ(text("LabelTotalFile"), c.files);
    EXPECT_EQ(text("LabelTotalSpace"), c.space);
    EXPECT_EQ(text("LabelComment"), c.comment);
    EXPECT_EQ(enabled("BitBtnClean"), c.cleanEnabled);
    EXPECT_EQ(enabled("BitBtnView"), c.viewEnabled);
    EXPECT_TRUE(enabled("BitBtnScan"));
    // Every label in the report panel must be at least as wide as its size hint, so no count or
    // text is cut off.
    for (const QLabel *label : control("PanelReport").findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString() << " clipped";
}

// FilesAtEveryDepth counts folders a and a/b and 12345 + 1000 + 1 = 13346 bytes.
// EmptySubfoldersOnly finds a, a/b and c, which enables Clean but not View, because there are no
// files. In the last case, .cache and locked are the folders; .hidden, readonly and the FIFO are
// the files, holding 5 + 2 = 7 bytes.
const ScanCase scanCases[] = {
    {"EmptyFolder", [](const TempTree &) {}, "0", "0", "0 字节", false, false, "文件夹是空的"},
    {"EmptySubfoldersOnly",
     [](const TempTree &tree) {
         tree.dir("a/b");
         tree.dir("c");
     },
     "3", "0", "0 字节", true, false, "文件夹是空的"},
    {"FilesAtEveryDepth",
     [](const TempTree &tree) {
         tree.file("big", 12345);
         tree.file("a/中文 名.txt", 1000);
         tree.file("a/b/c", 1);
     },
     "2", "3", bytesText(13, 346), true, true, "建议清除以回收上面的空间!"},
    // Hidden and read-only folders are still subfolders; hidden, read-only
    // and system entries are still files.
    {"HiddenReadOnlyAndSystemEntries",
     [](const TempTree &tree) {
         tree.file(".cache/.hidden", 5);
         tree.file("locked/readonly", 2);
         ::chmod(tree.path("locked/readonly").c_str(), 0444);
         ::chmod(tree.path("locked").c_str(), 0555);
         ::mkfifo(tree.path("pipe").c_str(), 0600);
     },
     "2", "3", "7 字节", true, true, "建议清除以回收上面的空间!"},
};

// A folder that cannot be read is warned of, whatever else was found.
TEST_F(MainWindowTest, AFolderThatCannotBeReadIsWarnedOf)
{
    // Both passes use the same tree. The second adds open/a, so only that file is counted, and
    // locked/inside never is.
    for (const bool filesBeside : {false, true}) {
        SCOPED_TRACE(filesBeside);
        tree.file("locked/inside", 5);
        if (filesBeside)
            tree.file("open/a", 3);
        // The fixture's services refuse the folder named "locked", so the scan cannot read it.
        os().refusedName = "locked";
        click("BitBtnScan");
        EXPECT_EQ(text("LabelComment"), "警告,一些文件夹无法读取,未被统计!");
        EXPECT_EQ(text("LabelTotalFile"), filesBeside ? "1" : "0");
        EXPECT_EQ(enabled("BitBtnView"), filesBeside);
    }
}

// Each instance is named after its case, as in EmptyFolder.
INSTANTIATE_TEST_SUITE_P(Folders, ScanWindowTest, testing::ValuesIn(scanCases),
                         [](const testing::TestParamInfo<ScanCase> &info) { return info.param.name; });

// The waiting text is up before the passes, the counts are set but hidden
// during the pause, and the window handles events all the while.
TEST_F(MainWindowTest, ScanShowsWaitingThenPausesBeforeTheResults)
{
    tree.file("a/f", 10);
    click("BitBtnScan");  // enables Clean and View, so the next scan must disable them
    ASSERT_TRUE(enabled("BitBtnView"));

    // Atomic because the hook is called from the scanning side. Only the first listing checks the
    // window, and later ones return at once.
    std::atomic<int> checkedAtWork = 0;
    os().onEnumerate = [&] {
        if (checkedAtWork++ > 0)
            return;
        // A false result means the window thread never ran the check while the passes were under
        // way.
        EXPECT_TRUE(runOnWindowThread([&] {
            EXPECT_EQ(text("LabelAction"), "扫描中，请等待...");
            EXPECT_FALSE(reportShown());
            EXPECT_FALSE(enabled("BitBtnClean"));
            EXPECT_FALSE(enabled("BitBtnView"));
            // The comment shows the empty-folder text again, even though the previous scan found a
            // file, so the report is reset before the passes.
            EXPECT_EQ(text("LabelComment"), "文件夹是空的");
        })) << "the window stood still during the passes";
    };
    bool checkedAtPause = false;
    // Runs during the pause. The counts already show folder a and file a/f, but the report is not
    // yet shown.
    clock().onPause = [&] {
        checkedAtPause = true;
        EXPECT_EQ(text("LabelTotalDir"), "1");
        EXPECT_EQ(text("LabelTotalFile"), "1");
        // With the count after it when the scan outlasted a tick.
        EXPECT_TRUE(text("LabelAction").startsWith("扫描中，请等待...")) << text("LabelAction").toStdString();
        EXPECT_FALSE(reportShown());
    };

    click("BitBtnScan");
    EXPECT_GT(checkedAtWork, 0);
    EXPECT_TRUE(checkedAtPause);
    EXPECT_TRUE(reportShown());
    // One pause per scan, two scans in all.
    EXPECT_EQ(clock().pauses(), std::vector({1000ms, 1000ms}));
}

TEST_F(MainWindowTest, ScanningAgainReplacesTheReport)
{
    const std::string file = tree.file("sub/f", 4096);
    click("BitBtnScan");
    ASSERT_EQ(text("LabelTotalFile"), "1");
    ASSERT_TRUE(enabled("BitBtnView"));

    // With sub gone the tree is empty, so every count must drop to zero and both buttons must turn
    // off.
    std::filesystem::remove_all(tree.path("sub"));
    click("BitBtnScan");
    EXPECT_EQ(text("LabelTotalDir"), "0");
    EXPECT_EQ(text("LabelTotalFile"), "0");
    EXPECT_EQ(text("LabelTotalSpace"), "0 字节");
    EXPECT_EQ(text("LabelComment"), "文件夹是空的");
    EXPECT_FALSE(enabled("BitBtnClean"));
    EXPECT_FALSE(enabled("BitBtnView"));
}

// The rows of the file list window's list, as shown.
QStringList listedRows(QWidget &form2)
{
    // Returns "<no list>" when the view is missing, so the comparison fails with a readable value.
    QStringList rows;
    auto *list = form2.findChild<QAbstractItemView *>("ListBoxView");
    if (!list)
        return {"<no list>"};
    const QAbstractItemModel &model = *list->model();
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row, 0)).toString();
    return rows;
}

TEST_F(MainWindowTest, ViewListsTheScannedFilesBreadthFirstInAModalWindow)
{
    TAboutBox aboutBox;
    TForm2 form2;
    window().setSecondaryWindows(&aboutBox, &form2);
    tree.file("a/b/deep", 1);
    tree.file("a/middle", 1);
    tree.file("top", 1);
    click("BitBtnScan");

    // Breadth first: the temporary folder's own file comes first, then a's, then a/b's.
    const QStringList expected{QString::fromStdString(tree.path("top")),
                               QString::fromStdString(tree.path("a/middle")),
                               QString::fromStdString(tree.path("a/b/deep"))};
    for (int view = 0; view < 2; ++view) {  // a second View shows the same list, not twice
        QStringList shown;
        // The handler runs when the next modal window opens; it checks which window that is and
        // reads its rows.
        answerNextModal([&](QWidget &modal) {
            EXPECT_EQ(&modal, &form2);
            shown = listedRows(modal);
        });
        click("BitBtnView");
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(MainWindowTest, AboutShowsTheAboutBoxModally)
{
    TAboutBox aboutBox;
    TForm2 form2;
    window().setSecondaryWindows(&aboutBox, &form2);
    QWidget *shown = nullptr;
    answerNextModal([&](QWidget &modal) { shown = &modal; });
    click("BitBtnAbout");
    EXPECT_EQ(shown, &aboutBox);
    // The about box is hidden again once the handler returns, so the modal run has ended.
    EXPECT_FALSE(aboutBox.isVisible());
}

}  // namespace
}  // namespace belmarin::test
