// The main window of belmarin.exe under the user's hands: its layout, Scan's
// report, Clean and what it keeps, the keys, and commands that are running.
#include "tests/windows/WindowFixture.h"

#include "tests/windows/HeldElsewhere.h"

#include "winapp/Dpi.h"
#include "winapp/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace belmarin::test {
namespace {

using namespace win::form1;

TEST_F(WindowTest, MainWindowShowsItsControlsAtTheirPlaces)
{
    start();
    const UINT dpi = win::dpiOf(main_);
    // Designed numbers are scaled to the window's DPI, so the expectations hold at any display
    // scale.
    const auto at = [dpi](int designed) { return win::scaled(designed, dpi); };
    EXPECT_EQ(textOf(main_), L"Belmarin 1.2");
    RECT client;
    ::GetClientRect(main_, &client);
    EXPECT_EQ(client.right, at(457));
    EXPECT_EQ(client.bottom, at(313));
    // Neither a maximize box nor a sizing frame.
    EXPECT_EQ(::GetWindowLongW(main_, GWL_STYLE) & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0) << "a fixed window";

    struct Place {
        int id;
        int left, top, width, height;
    };
    // Each entry holds a designed left, top, width and height, all scaled before comparing.
    const Place places[] = {
        {Bevel1, 16, 8, 89, 254},         {Memo1, 120, 56, 321, 41},        {Panel1, 120, 104, 321, 158},
        {BitBtnScan, 16, 280, 73, 25},    {BitBtnView, 96, 280, 73, 25},    {BitBtnClean, 176, 280, 73, 25},
        {BitBtnAbout, 288, 280, 73, 25},  {BitBtnClose, 368, 280, 73, 25},  {PanelReport, 8, 64, 281, 73},
    };
    for (const Place &place : places) {
        const RECT actual = placeOf(control(place.id));
        // The trace names the control's id, so a failed expectation tells which control it
        // concerns.
        SCOPED_TRACE("control " + std::to_string(place.id));
        EXPECT_EQ(actual.left, at(place.left));
        EXPECT_EQ(actual.top, at(place.top));
        EXPECT_EQ(actual.right - actual.left, at(place.width));
        EXPECT_EQ(actual.bottom - actual.top, at(place.height));
    }
    // Labels sit at their places and are as large as their texts.
    const RECT action = placeOf(control(LabelAction));
    EXPECT_EQ(action.left, at(8));
    EXPECT_EQ(action.top, at(40));
    // Only a lower bound is checked for the width, since a label sized to its text depends on the
    // font.
    EXPECT_GT(action.right - action.left, at(40));

    EXPECT_EQ(text(Label3), L"临时文件夹清理器");
    EXPECT_EQ(text(LabelAction), L"单击 扫描 按钮来开始扫描...");
    EXPECT_EQ(text(LabelTempDir), toWide(root) + L"\\") << "the folder as TMP names it, with a separator added";
    EXPECT_EQ(text(BitBtnScan), L"扫描(&S)");
    EXPECT_EQ(text(BitBtnClean), L"清除");
    EXPECT_TRUE(enabled(BitBtnScan));
    EXPECT_FALSE(enabled(BitBtnView));
    EXPECT_FALSE(enabled(BitBtnClean));
    EXPECT_FALSE(visible(PanelReport));

    // The tab order of the buttons is the order of the windows.
    std::vector<HWND> order;
    // GW_CHILD then GW_HWNDNEXT walks the children in z-order, which is the order dialog keys tab
    // through.
    for (HWND child = ::GetWindow(main_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP)
            order.push_back(child);
    }
    const std::vector<HWND> expected = {control(BitBtnScan), control(BitBtnView), control(BitBtnClean),
                                        control(BitBtnAbout), control(BitBtnClose)};
    EXPECT_EQ(order, expected);
}

// What Scan reports, and which buttons it enables, for each kind of folder.
struct ScanCase {
    // `name` becomes the test's name; `folders` and `files` are made under tmp; the three texts
    // are the expected totals; the two flags give the expected button states.
    const char *name;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::uint64_t>> files;
    const wchar_t *dirs;
    const wchar_t *fileCount;
    const wchar_t *space;
    bool cleanEnabled;
    bool viewEnabled;
    const wchar_t *comment;
};

class ScanReportTest : public WindowTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanReportTest, ReportsCountsAndEnablesButtons)
{
    const ScanCase &c = GetParam();
    // The entries are made before start(), so the first Scan finds them.
    for (const std::string &folder : c.folders)
        scratch.makeDir("tmp/" + folder);
    for (const auto &[file, size] : c.files)
        scratch.makeFile("tmp/" + file, size);
    start();
    scan();
    EXPECT_EQ(text(LabelTotalDir), c.dirs);
    EXPECT_EQ(text(LabelTotalFile), c.fileCount);
    EXPECT_EQ(text(LabelTotalSpace), std::wstring(c.space) + L" 字节");
    EXPECT_EQ(text(LabelDirText), L"子文件夹发现:");
    EXPECT_EQ(text(LabelFileText), L"文件发现:");
    EXPECT_EQ(text(LabelSpaceText), L"被占空间:");
    EXPECT_EQ(text(LabelComment), c.comment);
    EXPECT_EQ(enabled(BitBtnClean), c.cleanEnabled);
    EXPECT_EQ(enabled(BitBtnView), c.viewEnabled);
}

// In FoldersOnly, "a/b/c" and "d" give a, a/b, a/b/c and d, which is 4 folders, and enable Clean
// but not View. In FilesInFolders the folders are a and a/b, which is 2, and the sizes add up to
// 100 + 400 + 12 = 512 bytes.
INSTANTIATE_TEST_SUITE_P(
    Folders, ScanReportTest,
    ::testing::Values(ScanCase{"Empty", {}, {}, L"0", L"0", L"0", false, false, L"文件夹是空的"},
                      ScanCase{"FoldersOnly", {"a/b/c", "d"}, {}, L"4", L"0", L"0", true, false, L"文件夹是空的"},
                      ScanCase{"FilesInFolders",
                               {"a/b"},
                               {{"one.txt", 100}, {"a/two.bin", 400}, {"a/b/三.dat", 12}},
                               L"2",
                               L"3",
                               L"512",
                               true,
                               true,
                               L"建议清除以回收上面的空间!"}),
    [](const ::testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.name); });

TEST_F(WindowTest, ScanShowsTheByteCountGrouped)
{
    scratch.makeFile("tmp/big.bin", 1234567);
    start();
    scan();
    // The separator comes from the user's number style, so with a comma the expected text reads
    // 1,234,567.
    const std::wstring separator = toWide(win::userNumberStyle().groupSeparator);
    EXPECT_EQ(text(LabelTotalSpace), L"1" + separator + L"234" + separator + L"567 字节");
}

TEST_F(WindowTest, CleanEmptiesTheFolderAndKeepsAFileInUse)
{
    scratch.makeFile("tmp/loose.txt", 10);
    scratch.makeFile("tmp/deep/er/file.txt", 20);
    scratch.makeDir("tmp/empty/inside");
    const std::string held = scratch.makeFile("tmp/busy/held.log", 30);
    // Another program's handle that shares reading but not deleting.
    const HeldElsewhere holder(held);
    // Without the held handle, the in-use case could not be checked, so the test stops.
    ASSERT_TRUE(holder.holding());
    start();
    scan();
    clean();

    EXPECT_TRUE(exists(held));
    EXPECT_TRUE(exists(in("busy")));
    EXPECT_FALSE(exists(in("loose.txt")));
    EXPECT_FALSE(exists(in("deep")));
    EXPECT_FALSE(exists(in("empty")));
    EXPECT_TRUE(exists(root)) << "the temporary folder itself stays";
    EXPECT_EQ(text(LabelComment), L"警告,一些文件还在使用中,不能被删除!");
    EXPECT_EQ(text(LabelDirText), L"子文件夹被移除:");
    EXPECT_EQ(text(LabelFileText), L"文件被清除:  ");
    EXPECT_EQ(text(LabelSpaceText), L"空间被收回:  ");
    // The removed folders are deep, deep/er, empty and empty/inside, which is 4. The cleared files
    // are loose.txt and file.txt, which is 2, and 10 + 20 = 30 bytes; busy and held.log stay.
    EXPECT_EQ(text(LabelTotalDir), L"4");
    EXPECT_EQ(text(LabelTotalFile), L"2");
    EXPECT_EQ(text(LabelTotalSpace), L"30 字节");
    EXPECT_FALSE(enabled(BitBtnClean)) << "each clean follows its own scan";
    EXPECT_TRUE(enabled(BitBtnView));
}

TEST_F(WindowTest, CleanOfEverythingSaysSo)
{
    scratch.makeFile("tmp/a/b.txt", 5);
    start();
    scan();
    clean();
    EXPECT_FALSE(exists(in("a")));
    EXPECT_EQ(text(LabelComment), L"所有临时文件夹中的文件已被清除!");
    EXPECT_EQ(text(LabelTotalFile), L"1");
}

// The focus, on the windows' thread.
HWND focusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetGUIThreadInfo reads the focus of the windows' thread; GetFocus would only give the
    // calling thread's focus.
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// Clean disabled under the focus passes it on to the next button, as the Qt
// window does, so that the keyboard still reaches the window.
TEST_F(WindowTest, FocusMovesOnFromCleanOnceItIsDisabled)
{
    scratch.makeFile("tmp/x.txt", 1);
    start();
    scan();
    // Tab from Scan to View, then to Clean, as a user would.
    for (const int next : {BitBtnView, BitBtnClean}) {
        ::PostMessageW(focusOf(main_), WM_KEYDOWN, VK_TAB, 0);
        // Each Tab goes to whichever control holds the focus and is awaited before the next one,
        // so the two presses never race.
        ASSERT_TRUE(eventually([&] { return focusOf(main_) == control(next); })) << next;
    }
    clean();
    EXPECT_FALSE(enabled(BitBtnClean));
    // Scan, View, Clean, About, Close is the tab order, so the control after Clean is About.
    EXPECT_EQ(focusOf(main_), control(BitBtnAbout));
}

TEST_F(WindowTest, AltAndTheUnderlinedLetterPressTheButton)
{
    scratch.makeFile("tmp/x.txt", 1);
    start();
    pressAlt(L's');
    // Alt+S runs the same scan as a click on Scan.
    ASSERT_TRUE(eventually([&] { return text(LabelAction) == L"扫描操作完成!"; }));
    EXPECT_EQ(text(LabelTotalFile), L"1");
    pressAlt(L'c');
    EXPECT_TRUE(eventually([&] { return !::IsWindow(main_); })) << "Alt+C closes the window";
}

// The window's own clock, but the results stay hidden long enough to act
// during the command.
class LongPauseClock : public win::TimerClock {
public:
    void waitThen(std::chrono::milliseconds, std::function<void()> then) override
    {
        // Ten minutes holds the report back, so the test can act while the command is still
        // running.
        TimerClock::waitThen(std::chrono::minutes(10), std::move(then));
    }
};

// Closing works during a command whichever way it is asked for: the close
// button, or Alt+F4 pressed on the focused button.
TEST_F(WindowTest, ButtonsIgnoreClicksWhileACommandRunsAndCloseStopsIt)
{
    scratch.makeFile("tmp/x.txt", 1);
    // Closing ends the windows' thread, so each case starts its own window.
    const struct {
        const char *how;
        std::function<void()> close;
    } cases[] = {
        {"close button", [&] { ::PostMessageW(main_, WM_CLOSE, 0, 0); }},
        // To Scan, which holds the focus since the window came.
        {"Alt+F4", [&] { ::PostMessageW(control(BitBtnScan), WM_SYSKEYDOWN, VK_F4, 1 << 29); }},
    };
    for (const auto &c : cases) {
        start(std::make_unique<LongPauseClock>());
        press(BitBtnScan);
        // The file count is set before the pause, so reading it shows that the command has reached
        // the pause.
        ASSERT_TRUE(eventually([&] { return text(LabelTotalFile) == L"1"; })) << "the count is set before the pause";
        EXPECT_EQ(text(LabelAction).rfind(L"扫描中，请等待...", 0), 0u) << c.how;
        EXPECT_FALSE(visible(PanelReport)) << c.how;

        press(BitBtnAbout);
        pressAlt(L'a');
        // settle() makes sure the posted click and Alt+A have both been handled before About's
        // visibility is read.
        settle();
        EXPECT_FALSE(::IsWindowVisible(form1_->aboutWindow())) << "About opened during a command";
        EXPECT_EQ(text(LabelAction).rfind(L"扫描中，请等待...", 0), 0u) << c.how;

        c.close();
        EXPECT_TRUE(eventually([&] { return !::IsWindow(main_); })) << c.how << " during a command ends it";
        // The thread is joined, so the next case's start() can make a new one.
        waitForEnd();
    }
}

}  // namespace
}  // namespace belmarin::test
