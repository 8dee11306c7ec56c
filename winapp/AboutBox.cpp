/*
 * Builds and shows the program's modal About window. The constructor creates the controls from a
 * table of plans, then sizes everything for the window's DPI. scaleTo places the controls, reloads
 * the logo at that DPI, resizes the frame around the scaled client area and refits the
 * documentation line, the only control whose width follows its text. showModal centres the window,
 * fills that line according to whether a README.md lies beside the program, and runs until OK.
 * handleOwn paints the static controls on the button-face colour, the terms line in blue.
 */
#include "winapp/AboutBox.h"

#include "course/WindowTexts.h"
#include "winapp/ControlIds.h"
#include "winapp/Dpi.h"
#include "winapp/Panel.h"
#include "winapp/ScaledPicture.h"
#include "winapp/VersionInfo.h"

#include "platform/win32/Win32Text.h"

#include <algorithm>

namespace belmarin::win {

namespace {

constexpr const wchar_t *kClass = L"BelmarinAboutBox";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
// Read-only, borderless and no tab stop: it looks like a label, yet the user
// can select and copy the line.
constexpr DWORD kCopyableLine = ES_READONLY | ES_AUTOHSCROLL;

// True when a README.md lies beside the running program, as it does where
// the program came with its documentation.
bool readmeBesideProgram()
{
    // 32768 characters is the longest path Windows accepts. A result that fills the buffer means
    // the name was cut short, so it counts as no README.
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return false;
    path.resize(length);
    // Only the text up to and including the last backslash is kept: the program's folder with its
    // separator.
    path.resize(path.rfind(L'\\') + 1);
    const DWORD attributes = ::GetFileAttributesW((path + L"README.md").c_str());
    // A folder named README.md does not count.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

AboutBox::AboutBox(HINSTANCE instance, HWND owner)
    : ModalWindow(instance, owner,
                  {kClass, std::string(text::aboutCaption), kStyle, kExStyle,
                   {0, 0, layout::about::client.width, layout::about::client.height}})
{
    // The controls must exist before scaleTo can place them.
    createControls();
    scaleTo(dpiOf(window_));
}

void AboutBox::createControls()
{
    using namespace about;
    namespace place = layout::about;
    const std::string version = text::versionLine(toUtf8(programVersion()));
    // Panel1 comes first, because most of the controls that follow are its children and need it as
    // their parent.
    const ControlPlan controls[] = {
        {Panel1, 0, kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, place::Panel1},
        {ProgramIcon, Panel1, L"Static", "", SS_BITMAP | SS_REALSIZECONTROL, 0, place::ProgramIcon},
        {Label1, Panel1, L"Static", text::programName, kLabel, 0, place::Label1, FontKind::aboutTitle, true},
        {Label2, Panel1, L"Static", version, kLabel, 0, place::Label2, FontKind::dialog, true},
        {Label3, Panel1, L"Static", text::copyright, kLabel, 0, place::Label3, FontKind::dialog, true},
        {Edit1, Panel1, L"Edit", "", kCopyableLine, 0, place::Edit1},
        {Label5, Panel1, L"Static", text::authorCaption, kLabel, 0, place::Label5, FontKind::dialog, true},
        {Label6, Panel1, L"Static", text::author, kLabel, 0, place::Label6, FontKind::dialog, true},
        {Label7, Panel1, L"Static", text::emailCaption, kLabel, 0, place::Label7, FontKind::dialog, true},
        {Edit2, Panel1, L"Edit", text::email, kCopyableLine, 0, place::Edit2},
        {Label9, Panel1, L"Static", text::terms, kLabel, 0, place::Label9, FontKind::dialog, true},
        {IDOK, 0, L"Button", text::ok, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, place::OKButton},
    };
    for (const ControlPlan &plan : controls)
        layout_.add(plan);
    // A raised inner and a lowered outer bevel, in the window colour.
    setPanelLook(layout_.get(Panel1), {BDR_SUNKENOUTER | BDR_RAISEDINNER, COLOR_WINDOW});
}

void AboutBox::scaleTo(UINT dpi)
{
    layout_.scaleTo(dpi);
    // The logo is loaded again for this DPI, so it is not stretched from another size.
    showPicture(layout_.get(about::ProgramIcon), loadPicture(Picture::logo, dpi), logo_);
    const layout::Size &client = layout::about::client;
    // outerSize adds the frame that this style and extended style take at this DPI to the scaled
    // client size.
    const SIZE outer = outerSize(scaled(client.width, dpi), scaled(client.height, dpi), kStyle, kExStyle, dpi);
    ::SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    // layout_.scaleTo has just put Edit1 back at its designed width, so the line is refitted to
    // its text.
    fitDocumentationLine();
}

void AboutBox::showDocumentationLine()
{
    // The line is set each time the window is shown, and is left blank when there is no README.
    layout_.setText(about::Edit1, readmeBesideProgram() ? toWide(text::documentationBesideProgram) : L"");
    fitDocumentationLine();
}

void AboutBox::fitDocumentationLine()
{
    namespace place = layout::about;
    const HWND line = layout_.get(about::Edit1);
    const std::wstring shown = windowText(line);
    const MeasuringDc dc(line, layout_.font(FontKind::dialog));
    SIZE extent{};
    ::GetTextExtentPoint32W(dc.get(), shown.c_str(), static_cast<int>(shown.size()), &extent);
    const auto margins = static_cast<DWORD>(::SendMessageW(line, EM_GETMARGINS, 0, 0));
    // The needed width is the text's width, plus the left and right margins (the low and high
    // words of EM_GETMARGINS), plus 2 scaled pixels.
    const int needed = static_cast<int>(extent.cx) + LOWORD(margins) + HIWORD(margins) + layout_.scaled(2);
    // Wider than its place, it grows to the panel's inner edge, then to the
    // left as far as the terms line starts.
    const int right = layout_.scaled(place::Panel1.width - place::ProgramIcon.left);
    int left = layout_.scaled(place::Edit1.left);
    int width = std::max(layout_.scaled(place::Edit1.width), needed);
    // For example, say the right edge is 300 and Edit1 starts at 100, and the text needs 250.
    // Since 100 + 250 = 350 is more than 300, left becomes the larger of Label9's left and 50, and
    // the width is what remains up to 300.
    if (left + width > right) {
        left = std::max(layout_.scaled(place::Label9.left), right - width);
        width = right - left;
    }
    ::SetWindowPos(line, nullptr, left, layout_.scaled(place::Edit1.top), width, layout_.scaled(place::Edit1.height),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void AboutBox::showModal()
{
    RECT frame;
    ::GetWindowRect(window_, &frame);
    // The window is centred by its current outer size, which scaleTo has set.
    centreOnScreen(window_, {frame.right - frame.left, frame.bottom - frame.top});
    // The line is filled before the window runs, so each showing reflects whether README.md is
    // there now.
    showDocumentationLine();
    runWithOk();
}

std::optional<LRESULT> AboutBox::handleOwn(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every other message is given no result here.
    if (message != WM_CTLCOLORSTATIC)
        return std::nullopt;
    const auto dc = reinterpret_cast<HDC>(wParam);
    const bool terms = reinterpret_cast<HWND>(lParam) == layout_.get(about::Label9);
    ::SetTextColor(dc, terms ? kBlueText : ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    // GetSysColorBrush returns a system brush, which must not be deleted.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace belmarin::win
