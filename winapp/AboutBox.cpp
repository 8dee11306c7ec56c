#include "winapp/AboutBox.h"

#include "winapp/ControlIds.h"
#include "winapp/Dpi.h"
#include "winapp/Modal.h"
#include "winapp/Panel.h"
#include "winapp/ResourceIds.h"
#include "winapp/Texts.h"
#include "winapp/WindowObject.h"
#include "winapp/VersionInfo.h"

namespace belmarin::win {

namespace {

constexpr const wchar_t *kClass = L"BelmarinAboutBox";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr SIZE kClientSize{298, 182};
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
// Read-only, borderless and no tab stop: it looks like a label, yet the user
// can select and copy the line.
constexpr DWORD kCopyableLine = ES_READONLY | ES_AUTOHSCROLL;

}  // namespace

AboutBox::AboutBox(HINSTANCE instance, HWND owner) : owner_(owner)
{
    registerDialogClass(instance, kClass, procedure);
    window_ = ::CreateWindowExW(kExStyle, kClass, text::kAboutCaption, kStyle, 0, 0, kClientSize.cx, kClientSize.cy,
                                owner, nullptr, instance, this);
    layout_ = ControlLayout(window_);
    createControls();
    scaleTo(dpiOf(window_));
}

AboutBox::~AboutBox()
{
    if (::IsWindow(window_))
        ::DestroyWindow(window_);
}

void AboutBox::createControls()
{
    using namespace about;
    const std::wstring version = L"版本 " + programVersion();
    const ControlPlan controls[] = {
        {Panel1, 0, kPanelClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, {8, 8, 281, 145}},
        {ProgramIcon, Panel1, L"Static", L"", SS_BITMAP | SS_REALSIZECONTROL, 0, {8, 8, 69, 32}},
        {Label1, Panel1, L"Static", L"Belmarin", kLabel, 0, {80, 8, 114, 29}, FontKind::aboutTitle, true},
        {Label2, Panel1, L"Static", version, kLabel, 0, {216, 8, 53, 13}, FontKind::dialog, true},
        {Label3, Panel1, L"Static", text::kCopyright, kLabel, 0, {80, 40, 171, 13}, FontKind::dialog, true},
        {Edit1, Panel1, L"Edit", text::kDocumentation, kCopyableLine, 0, {80, 56, 193, 13}},
        {Label5, Panel1, L"Static", L"作者 :", kLabel, 0, {80, 80, 37, 13}, FontKind::dialog, true},
        {Label6, Panel1, L"Static", text::kAuthor, kLabel, 0, {120, 80, 72, 13}, FontKind::dialog, true},
        {Label7, Panel1, L"Static", L"E-mail :", kLabel, 0, {80, 96, 34, 13}, FontKind::dialog, true},
        {Edit2, Panel1, L"Edit", text::kEmail, kCopyableLine, 0, {120, 96, 145, 13}},
        {Label9, Panel1, L"Static", text::kTerms, kLabel, 0, {60, 120, 217, 13}, FontKind::dialog, true},
        {IDOK, 0, L"Button", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {111, 156, 75, 25}},
    };
    for (const ControlPlan &plan : controls)
        layout_.add(plan);
    // A raised inner and a lowered outer bevel, in the window colour.
    setPanelLook(layout_.get(Panel1), {BDR_SUNKENOUTER | BDR_RAISEDINNER, COLOR_WINDOW});
    logo_.reset(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(BELMARIN_LOGO),
                                                  IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    ::SendMessageW(layout_.get(ProgramIcon), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo_.get()));
}

void AboutBox::scaleTo(UINT dpi)
{
    layout_.scaleTo(dpi);
    const SIZE outer = outerSize(scaled(kClientSize.cx, dpi), scaled(kClientSize.cy, dpi), kStyle, kExStyle, dpi);
    ::SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

void AboutBox::showModal()
{
    RECT frame;
    ::GetWindowRect(window_, &frame);
    centreOnScreen(window_, {frame.right - frame.left, frame.bottom - frame.top});
    ::SetFocus(layout_.get(IDOK));
    runModal(window_, owner_);
}

LRESULT CALLBACK AboutBox::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return forwardToObject(window, message, wParam, lParam, &AboutBox::handle);
}

LRESULT AboutBox::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (dismisses(message, wParam)) {
        ::ShowWindow(window_, SW_HIDE);
        return 0;
    }
    switch (message) {
    case WM_COMMAND:
        return 0;
    case WM_CTLCOLORSTATIC: {
        const auto dc = reinterpret_cast<HDC>(wParam);
        const bool terms = reinterpret_cast<HWND>(lParam) == layout_.get(about::Label9);
        ::SetTextColor(dc, terms ? kBlueText : ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED:
        scaleTo(HIWORD(wParam));
        moveToSuggested(window_, lParam);
        return 0;
    default:
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }
}

}  // namespace belmarin::win
