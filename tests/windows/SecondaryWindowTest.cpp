// View's list window and the About box of belmarin.exe, opened from the main
// window and closed as a user closes them.
#include "tests/windows/WindowFixture.h"

#include "tests/windows/HeldElsewhere.h"

#include "winapp/Dpi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace belmarin::test {
namespace {

using namespace win::form1;

// Reads every entry of a list box in order, asking each one's length first so the buffer fits; an
// empty list gives an empty vector.
std::vector<std::wstring> listItems(HWND list)
{
    std::vector<std::wstring> items;
    const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // One more than the text length leaves room for the terminating null that LB_GETTEXT
        // writes; for a 10-character entry that is 11, and the resize below trims it back to 10.
        std::wstring item(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        const auto length = ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(length));
        items.push_back(item);
    }
    return items;
}

class SecondaryWindowTest : public WindowTest {
protected:
    HWND form2() const { return form1_->fileListWindow(); }
    HWND list() const { return ::GetDlgItem(form2(), win::form2::ListBoxView); }
    HWND about() const { return form1_->aboutWindow(); }
    // The About box's labels and edit sit inside Panel1, so they are found through that panel
    // rather than directly under the window.
    HWND aboutItem(int id) const { return ::GetDlgItem(::GetDlgItem(about(), win::about::Panel1), id); }

    // Being modal shows as the main window turning disabled once the window is visible; an ASSERT
    // failing here returns only from this helper.
    void openModal(int button, HWND window)
    {
        press(button);
        ASSERT_TRUE(eventually([&] { return ::IsWindowVisible(window) != 0; }));
        EXPECT_FALSE(::IsWindowEnabled(main_)) << "the main window takes no input while it is open";
    }
    // Posting queues the message for the window's own loop, as input from a user would arrive; the
    // window counts as closed once it is hidden and the main window takes input again.
    void closedBy(HWND window, UINT message, WPARAM wParam)
    {
        ::PostMessageW(window, message, wParam, 0);
        ASSERT_TRUE(eventually([&] { return !::IsWindowVisible(window) && ::IsWindowEnabled(main_); }));
    }
};

TEST_F(SecondaryWindowTest, ViewListsTheFilesFoundInBreadthFirstOrder)
{
    // The deepest file is made first, so the expected order of top, middle then deep comes from
    // depth and not from the order of creation.
    const std::string deep = scratch.makeFile("tmp/a/b/deep.txt", 1);
    const std::string middle = scratch.makeFile("tmp/a/middle.txt", 1);
    const std::string top = scratch.makeFile("tmp/top 文件.txt", 1);
    start();
    scan();
    openModal(BitBtnView, form2());
    EXPECT_EQ(textOf(form2()), L"Belmarin 1.2");
    EXPECT_NE(::GetClassLongPtrW(form2(), GCLP_HICON), 0) << "the program's icon";
    EXPECT_NE(::GetClassLongPtrW(form2(), GCLP_HICONSM), 0) << "the program's small icon";
    EXPECT_EQ(textOf(::GetDlgItem(::GetDlgItem(form2(), win::form2::Panel2), win::form2::Label1)),
              L"检测到的文件列表...");
    const std::vector<std::wstring> expected = {toWide(top), toWide(middle), toWide(deep)};
    EXPECT_EQ(listItems(list()), expected);

    // The list fills what the two panels leave, and follows the window's size.
    const UINT dpi = win::dpiOf(form2());
    RECT client;
    ::GetClientRect(form2(), &client);
    const RECT listPlace = placeOf(list());
    // Both distances are given at the base size and scaled to the window's DPI, so the check holds
    // at any display scaling.
    EXPECT_EQ(listPlace.top, win::scaled(25, dpi));
    EXPECT_EQ(client.bottom - listPlace.bottom, win::scaled(28, dpi));
    RECT frame;
    ::GetWindowRect(form2(), &frame);
    ::SetWindowPos(form2(), nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
                   SWP_NOMOVE | SWP_NOZORDER);
    const RECT grown = placeOf(list());
    // Growing the frame by 100 by 50 must grow the list by exactly the same amounts, which holds
    // only if the list is tied to all four sides.
    EXPECT_EQ(grown.right - grown.left, listPlace.right - listPlace.left + 100);
    EXPECT_EQ(grown.bottom - grown.top, listPlace.bottom - listPlace.top + 50);

    closedBy(form2(), WM_COMMAND, IDCANCEL);  // Esc
    // A second View shows the same list, not two of them.
    openModal(BitBtnView, form2());
    // Opening View again must give the same three items, not six.
    EXPECT_EQ(listItems(list()), expected);
    closedBy(form2(), WM_CLOSE, 0);
}

// Each with why it stayed, in the window's words.
TEST_F(SecondaryWindowTest, ViewAfterCleanListsWhatWasKept)
{
    scratch.makeFile("tmp/gone.txt", 1);
    const std::string held = scratch.makeFile("tmp/held.txt", 1);
    // While the holder keeps held.txt open, clean cannot delete it; gone.txt goes, so only
    // held.txt is left, with its reason added.
    const HeldElsewhere holder(held);
    ASSERT_TRUE(holder.holding());
    start();
    scan();
    clean();
    openModal(BitBtnView, form2());
    EXPECT_EQ(listItems(list()), std::vector<std::wstring>{toWide(held) + L"  （正在使用中）"});
    closedBy(form2(), WM_COMMAND, IDOK);
}

TEST_F(SecondaryWindowTest, AboutNamesTheProgramAndItsVersion)
{
    start();
    openModal(BitBtnAbout, about());
    EXPECT_EQ(textOf(about()), L"关于...");
    EXPECT_EQ(textOf(aboutItem(win::about::Label1)), L"Belmarin");
    EXPECT_EQ(textOf(aboutItem(win::about::Label2)), L"版本 1.2") << "from the version information";
    EXPECT_EQ(textOf(aboutItem(win::about::Label5)), L"作者 :");
    // The masked style equals ES_READONLY alone: the edit is read-only and Tab passes it by.
    EXPECT_EQ(::GetWindowLongW(aboutItem(win::about::Edit1), GWL_STYLE) & (ES_READONLY | WS_TABSTOP), ES_READONLY);

    const UINT dpi = win::dpiOf(about());
    RECT client;
    ::GetClientRect(about(), &client);
    EXPECT_EQ(client.right, win::scaled(298, dpi));
    EXPECT_EQ(client.bottom, win::scaled(182, dpi));
    const RECT ok = placeOf(::GetDlgItem(about(), IDOK));
    EXPECT_EQ(ok.left, win::scaled(111, dpi));
    EXPECT_EQ(ok.top, win::scaled(156, dpi));

    // Enter presses OK, the default button.
    closedBy(::GetDlgItem(about(), IDOK), WM_KEYDOWN, VK_RETURN);
}

// The folder of the running program, with the separator.
std::wstring programFolder()
{
    // 32768 characters fits the longest path; the resize keeps only the characters that
    // GetModuleFileNameW copied.
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    // Adding one keeps the separator; with no separator, npos plus one wraps to 0 and the result
    // is empty.
    return path.substr(0, path.rfind(L'\\') + 1);
}

// The width a single-line edit box needs to show its whole text.
int neededWidth(HWND edit)
{
    const std::wstring text = textOf(edit);
    const HDC dc = ::GetDC(edit);
    // The text is measured in the edit's own font, and the earlier font is put back before the DC
    // is released.
    const HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0)));
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(edit, dc);
    const auto margins = static_cast<DWORD>(::SendMessageW(edit, EM_GETMARGINS, 0, 0));
    // EM_GETMARGINS packs the left margin into the low word and the right margin into the high
    // word.
    return static_cast<int>(extent.cx) + LOWORD(margins) + HIWORD(margins);
}

// About names README.md only where it is beside the program, and the whole
// line shows.
TEST_F(SecondaryWindowTest, AboutNamesTheReadmeOnlyWhenItIsBesideTheProgram)
{
    const std::wstring readme = programFolder() + L"README.md";
    // The test deletes README.md when it ends, so it will not run where such a file already
    // exists.
    if (::GetFileAttributesW(readme.c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "a README.md already lies beside the test program";
    // The destructor deletes the README on every way out of the test, including a failed ASSERT.
    struct Removed {
        std::wstring path;
        ~Removed() { ::DeleteFileW(path.c_str()); }
    } removed{readme};
    start();
    // start() runs once before the loop, so the test expects About to look for the README each
    // time it opens: first without it, then with it.
    for (const bool beside : {false, true}) {
        if (beside) {
            // CREATE_NEW makes an empty file, and its handle closes at the end of this block,
            // before About opens.
            const UniqueHandle made(
                ::CreateFileW(readme.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(made);
        }
        openModal(BitBtnAbout, about());
        const HWND line = aboutItem(win::about::Edit1);
        EXPECT_EQ(textOf(line), beside ? L"README.md（与 belmarin.exe 一同提供）" : L"");
        RECT shown;
        ::GetClientRect(line, &shown);
        EXPECT_GE(shown.right, neededWidth(line)) << "the line is cut off";
        RECT panel;
        ::GetClientRect(::GetParent(line), &panel);
        // The line must fit inside its panel as well as show its whole text.
        EXPECT_LE(placeOf(line).right, panel.right) << "the line leaves its panel";
        closedBy(::GetDlgItem(about(), IDOK), WM_KEYDOWN, VK_RETURN);
    }
}

}  // namespace
}  // namespace belmarin::test
