// Clean through the main window, on real folders: what goes, what stays and
// what the report says.
#include "tests/MainWindowTest.h"

#include "app/About.h"
#include "app/Unit2.h"

#include <QAbstractItemView>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace belmarin::test {
namespace {

using namespace std::chrono_literals;

// Descriptors a case keeps open through the clean: files in use, a server.
struct Held {
    Held() = default;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held()
    {
        for (int fd : fds)
            ::close(fd);
    }

    void open(const std::string &path) { keep(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

    // A socket file; `listening` keeps a server behind it, otherwise it is
    // left stale.
    void socketAt(const std::string &path, bool listening)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        if (listening) {
            ASSERT_EQ(::listen(fd, 1), 0);
            keep(fd);
        } else {
            ::close(fd);
        }
    }

    std::vector<int> fds;

private:
    void keep(int fd)
    {
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
};

struct CleanCase {
    const char *name;
    std::function<void(const TempTree &, Held &)> layOut;
    std::function<void(const TempTree &)> afterScan;  // may be empty
    QString dirsRemoved, filesRemoved, spaceRecovered;
    QString comment;
    std::vector<std::string> kept;  // relative to the temporary folder
    std::vector<std::string> gone;
    // What View shows afterwards: each entry left, and why.
    std::vector<std::pair<std::string, std::string>> listedAfter;
    // The user's settings.
    std::vector<std::string> keep = {};
    std::chrono::seconds minimumAge{0};
    std::vector<std::string> whole = {};
};

const QString kAllGone = QStringLiteral("所有临时文件夹中的文件已被清除!");
const QString kInUse = QStringLiteral("警告,一些文件还在使用中,不能被删除!");
const QString kKeptBySettings = QStringLiteral("一些文件按您的设置被保留!");
const std::string kKeptWhole = "整个文件夹保留：其中 build-1/src/busy 正在使用中";

class CleanWindowTest : public MainWindowTest, public testing::WithParamInterface<CleanCase> {};

TEST_P(CleanWindowTest, RemovesWhatItCanAndReportsIt)
{
    const CleanCase &c = GetParam();
    Held held;
    c.layOut(tree, held);
    CleanRules rules;
    rules.keep = c.keep;
    rules.minimumAge = c.minimumAge;
    rules.whole = c.whole;
    window().cleaner().setRules(rules);
    TAboutBox aboutBox;
    TForm2 form2;
    window().setSecondaryWindows(&aboutBox, &form2);

    click("BitBtnScan");
    const bool viewAfterScan = enabled("BitBtnView");
    ASSERT_TRUE(enabled("BitBtnClean"));
    if (c.afterScan)
        c.afterScan(tree);

    click("BitBtnClean");

    EXPECT_EQ(clock().pauses(), std::vector({1000ms, 1000ms}));
    EXPECT_TRUE(reportShown());
    EXPECT_EQ(text("LabelAction"), "清除操作已完成!");
    EXPECT_EQ(text("LabelDirText"), "子文件夹被移除:");
    EXPECT_EQ(text("LabelFileText"), "文件被清除:  ");
    EXPECT_EQ(text("LabelSpaceText"), "空间被收回:  ");
    EXPECT_EQ(text("LabelTotalDir"), c.dirsRemoved);
    EXPECT_EQ(text("LabelTotalFile"), c.filesRemoved);
    EXPECT_EQ(text("LabelTotalSpace"), c.spaceRecovered);
    EXPECT_EQ(text("LabelComment"), c.comment);
    EXPECT_FALSE(enabled("BitBtnClean"));
    EXPECT_EQ(enabled("BitBtnView"), viewAfterScan);
    for (const QLabel *label : control("PanelReport").findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString() << " clipped";

    EXPECT_TRUE(exists(tree.path())) << "the temporary folder itself went";
    for (const std::string &path : c.kept)
        EXPECT_TRUE(exists(tree.path(path))) << path << " went";
    for (const std::string &path : c.gone)
        EXPECT_FALSE(exists(tree.path(path))) << path << " stayed";

    if (!viewAfterScan)
        return;
    QStringList expected;
    for (const auto &[path, reason] : c.listedAfter)
        expected << QString::fromStdString(tree.path(path) + "  （" + reason + "）");
    QStringList listed{"<not shown>"};
    answerNextModal([&](QWidget &modal) {
        listed.clear();
        const QAbstractItemModel &model = *modal.findChild<QAbstractItemView *>("ListBoxView")->model();
        for (int row = 0; row < model.rowCount(); ++row)
            listed << model.data(model.index(row, 0)).toString();
    });
    click("BitBtnView");
    EXPECT_EQ(listed, expected);
}

const CleanCase cleanCases[] = {
    // Deleting these fails at first or needs their write bit back first.
    {"ReadOnlyAndHiddenFilesGo",
     [](const TempTree &tree, Held &) {
         ::chmod(tree.file("readonly", 5).c_str(), 0444);
         tree.file(".hidden", 7);
         ::chmod(tree.file("sub/readonly", 3).c_str(), 0444);
     },
     {}, "1", "3", "15 字节", kAllGone, {}, {"readonly", ".hidden", "sub"}, {}},
    // Whoever waits to open a FIFO cannot be seen, so it stays, and so does
    // the folder that holds it.
    {"AFifoStays",
     [](const TempTree &tree, Held &) {
         tree.file("free", 3);
         tree.dir("sub");
         ::mkfifo(tree.path("sub/pipe").c_str(), 0600);
     },
     {}, "0", "1", "3 字节", kInUse, {"sub/pipe"}, {"free"}, {{"sub/pipe", "命名管道,可能有程序在等待"}}},
    {"AFileInUseStaysAndIsListed",
     [](const TempTree &tree, Held &held) {
         held.open(tree.file("busy", 10));
         tree.file("free", 3);
     },
     {}, "0", "1", "3 字节", kInUse, {"busy"}, {"free"}, {{"busy", "正在使用中"}}},
    {"ASocketWithAServerStaysAStaleOneGoes",
     [](const TempTree &tree, Held &held) {
         held.socketAt(tree.path("live.sock"), true);
         held.socketAt(tree.path("stale.sock"), false);
     },
     {}, "0", "1", "0 字节", kInUse, {"live.sock"}, {"stale.sock"}, {{"live.sock", "正在使用中"}}},
    {"NestedFoldersGoInOnePass",
     [](const TempTree &tree, Held &) { tree.file("a/b/c/d/e/f", 1); },
     {}, "5", "1", "1 字节", kAllGone, {}, {"a"}, {}},
    {"OnlyEmptySubfolders",
     [](const TempTree &tree, Held &) {
         tree.dir("x");
         tree.dir("y/z");
     },
     {}, "3", "0", "0 字节", kAllGone, {}, {"x", "y"}, {}},
    // The folders above a file that stays cannot go, and are not counted.
    {"FoldersAboveAFileInUseStay",
     [](const TempTree &tree, Held &held) {
         held.open(tree.file("keep/inner/busy", 1));
         tree.file("keep/inner/free", 2);
         tree.file("keep/other", 4);
         tree.dir("empty");
     },
     {}, "1", "2", "6 字节", kInUse, {"keep/inner/busy"}, {"empty", "keep/other", "keep/inner/free"},
     {{"keep/inner/busy", "正在使用中"}}},
    // Only the scanned files are deleted; the report never goes negative.
    {"AFileMadeAfterTheScanStays",
     [](const TempTree &tree, Held &) { tree.file("old", 10); },
     [](const TempTree &tree) { tree.file("late", 50); },
     "0", "1", "10 字节", kInUse, {"late"}, {"old"}, {{"late", "清除开始后才出现"}}},
    // The link goes; the folder it leads to and its file do not.
    {"ALinkToAnOutsideFolderGoesAlone",
     [](const TempTree &tree, Held &) {
         tree.scratch.makeFile("outside/keep", 3);
         ASSERT_EQ(::symlink((tree.scratch / "outside").c_str(), tree.path("link").c_str()), 0);
     },
     {}, "0", "1", "0 字节", kAllGone, {"../outside/keep"}, {"link"}, {}},
    // What the user's own settings keep has a sentence of its own; the
    // warning is for files in use, and wins when both apply.
    {"FilesKeptByTheUsersPatterns",
     [](const TempTree &tree, Held &) {
         tree.file("keep/a", 2);
         tree.file("other", 3);
     },
     {}, "0", "1", "3 字节", kKeptBySettings, {"keep/a"}, {"other"}, {{"keep/a", "按您的设置保留"}, {"keep", "按您的设置保留"}}, {"keep"}},
    {"AFileYoungerThanTheMinimumAge",
     [](const TempTree &tree, Held &) { tree.file("young", 4); },
     {}, "0", "0", "0 字节", kKeptBySettings, {"young"}, {}, {{"young", "最近修改或读取过"}}, {}, std::chrono::hours(1)},
    {"InUseAndKeptByTheUser",
     [](const TempTree &tree, Held &held) {
         held.open(tree.file("busy", 1));
         tree.file("keep/a", 2);
     },
     {}, "0", "0", "0 字节", kInUse, {"busy", "keep/a"}, {}, {{"busy", "正在使用中"}, {"keep/a", "按您的设置保留"}, {"keep", "按您的设置保留"}},
     {"keep"}},
    // One file in use keeps all of a folder kept whole, and View says so of each entry.
    {"AFolderKeptWholeStaysEntirely",
     [](const TempTree &tree, Held &held) {
         tree.file("build-1/a", 2);
         held.open(tree.file("build-1/src/busy", 1));
         tree.file("other", 3);
     },
     {}, "0", "1", "3 字节", kInUse, {"build-1/a", "build-1/src/busy"}, {"other"},
     {{"build-1/a", kKeptWhole}, {"build-1/src/busy", kKeptWhole}, {"build-1/src", kKeptWhole},
      {"build-1", kKeptWhole}},
     {}, std::chrono::seconds(0), {"build-*"}},
};

INSTANTIATE_TEST_SUITE_P(Folders, CleanWindowTest, testing::ValuesIn(cleanCases),
                         [](const testing::TestParamInfo<CleanCase> &info) { return info.param.name; });

// The comment is set before the pause, the counts after it.
TEST_F(MainWindowTest, CleanShowsWaitingThenPausesBeforeTheCounts)
{
    Held held;
    held.open(tree.file("busy", 1));
    tree.file("free", 4);
    click("BitBtnScan");
    ASSERT_EQ(text("LabelTotalFile"), "2");
    bool checked = false;
    clock().onPause = [&] {
        checked = true;
        // With the count after it when the clean outlasted a tick.
        EXPECT_TRUE(text("LabelAction").startsWith("清除中,请等待...")) << text("LabelAction").toStdString();
        EXPECT_FALSE(reportShown());
        EXPECT_EQ(text("LabelComment"), "警告,一些文件还在使用中,不能被删除!");
        EXPECT_EQ(text("LabelTotalFile"), "2");
        EXPECT_EQ(text("LabelTotalSpace"), "5 字节");
    };
    click("BitBtnClean");
    EXPECT_TRUE(checked);
    EXPECT_EQ(text("LabelTotalFile"), "1");
    EXPECT_EQ(text("LabelTotalSpace"), "4 字节");
}

TEST_F(MainWindowTest, ScanAfterCleanEnablesCleanAgain)
{
    Held held;
    held.open(tree.file("busy", 1));
    click("BitBtnScan");
    click("BitBtnClean");
    ASSERT_FALSE(enabled("BitBtnClean"));
    click("BitBtnScan");
    EXPECT_TRUE(enabled("BitBtnClean"));
    EXPECT_EQ(text("LabelAction"), "扫描操作完成!");
    EXPECT_EQ(text("LabelTotalFile"), "1");
}

// However the environment spells the folder, Scan and Clean see the same
// tree, and the folder is shown as spelled.
TEST(TempFolderSpelling, ExtraSeparatorsAndDotsChangeNothing)
{
    const char *const spellings[] = {"temp", "temp/", "temp//", "temp///", "temp/./", "./temp"};
    for (const char *spelling : spellings) {
        SCOPED_TRACE(spelling);
        ScratchDir scratch;
        TempTree tree{scratch};
        for (const char *folder : {"a/b/c", "d/e", "f", "g"})
            tree.dir(folder);
        tree.file("x", 1);
        tree.file("a/y", 1);
        tree.file("a/b/z", 50);
        tree.file("d/e/w", 50);
        const std::string configured = scratch / spelling;
        ScopedTmpdir tmpdir(configured);
        RecordingServices os;
        RecordingClock clock;
        TForm1 form(os, {}, &clock);
        auto text = [&form](const char *name) { return form.findChild<QLabel *>(QLatin1String(name))->text(); };

        EXPECT_EQ(text("LabelTempDir").toStdString(), configured.back() == '/' ? configured : configured + "/");
        clickAndWait(form, "BitBtnScan");
        EXPECT_EQ(text("LabelTotalDir"), "7");
        EXPECT_EQ(text("LabelTotalFile"), "4");
        EXPECT_EQ(text("LabelTotalSpace"), "102 字节");

        clickAndWait(form, "BitBtnClean");
        EXPECT_EQ(text("LabelTotalDir"), "7");
        EXPECT_EQ(text("LabelTotalFile"), "4");
        EXPECT_EQ(text("LabelTotalSpace"), "102 字节");
        EXPECT_EQ(text("LabelComment"), "所有临时文件夹中的文件已被清除!");
        EXPECT_TRUE(std::filesystem::is_empty(tree.path()));
    }
}

}  // namespace
}  // namespace belmarin::test
