/*
 * Builds the modal file list from a top panel, a list box and a bottom panel with the button. It
 * keeps the list filling the space between the panels as the window is sized or rescaled. setRows
 * refills the list and sizes its horizontal scroll range to the widest row.
 */
#include "winapp/FileListWindow.h"

#include "course/KeptReasonTexts.h"
#include "course/WindowTexts.h"
#include "winapp/ControlIds.h"
#include "winapp/Dpi.h"
#include "winapp/Panel.h"
#include "winapp/ResourceIds.h"

#include "platform/win32/Win32Text.h"

#include <algorithm>

namespace belmarin::win {

namespace {

constexpr const wchar_t *kClass = L"BelmarinForm2";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// The designed place and outer size on a 96-dpi screen: the client area in
// the classic frame and caption, which are this much larger.
constexpr layout::Size kClassicFrame{8, 27};
// The whole outer box, frame included, is scaled by dpi in the constructor; the frame is not
// measured again at that dpi.
constexpr Box kDesigned{layout::form2::left, layout::form2::top, layout::form2::client.width + kClassicFrame.width,
                        layout::form2::client.height + kClassicFrame.height};

}  // namespace

FileListWindow::FileListWindow(HINSTANCE instance, HWND owner)
    : ModalWindow(instance, owner, {kClass, text::windowCaption(), kStyle, WS_EX_CONTROLPARENT, kDesigned, BELMARIN_ICON})
{
    createControls();
    const UINT dpi = dpiOf(window_);
    // scaleTo must follow createControls: it gives fonts and places only to controls already
    // added.
    scaleTo(dpi);
    ::SetWindowPos(window_, nullptr, scaled(kDesigned.left, dpi), scaled(kDesigned.top, dpi),
                   scaled(kDesigned.width, dpi), scaled(kDesigned.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

void FileListWindow::createControls()
{
    using namespace form2;
    // Placed by placeControls as the window is sized.
    const ControlPlan controls[] = {
        {Panel2, 0, kPanelClass, "", 0, 0, {}},
        {Label1, Panel2, L"Static", text::fileListHeading, SS_LEFT | SS_NOPREFIX, 0, layout::form2::Label1,
         FontKind::dialog, true},
        {ListBoxView, 0, L"ListBox", "",
         WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_HASSTRINGS, WS_EX_CLIENTEDGE, {}},
        {Panel1, 0, kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, {}},
        {IDOK, Panel1, L"Button", text::fileListButton, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, layout::form2::BitBtn1},
    };
    // The panels precede the controls on them in the table, as ControlLayout::add needs; their
    // empty boxes are replaced by placeControls.
    for (const ControlPlan &plan : controls)
        layout_.add(plan);
    setPanelLook(layout_.get(Panel2), {0, COLOR_BTNFACE});
    setPanelLook(layout_.get(Panel1), {0, COLOR_BTNFACE});
}

void FileListWindow::scaleTo(UINT dpi)
{
    // New fonts come first; the list's row height is then set to the designed one scaled to dpi.
    layout_.scaleTo(dpi);
    ::SendMessageW(layout_.get(form2::ListBoxView), LB_SETITEMHEIGHT, 0, layout_.scaled(layout::form2::itemHeight));
    placeControls();
}

void FileListWindow::placeControls()
{
    RECT client;
    ::GetClientRect(window_, &client);
    const int width = static_cast<int>(client.right);
    const int top = layout_.scaled(layout::form2::topPanelHeight);
    const int bottom = layout_.scaled(layout::form2::bottomPanelHeight);
    // The list gets what the panels leave, never less than 0: a client 200 high with panels 40 and
    // 50 leaves 110; one 80 high leaves 0.
    const int listHeight = std::max(0, static_cast<int>(client.bottom) - top - bottom);
    const auto move = [](HWND control, int left, int y, int w, int h) {
        ::SetWindowPos(control, nullptr, left, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    move(layout_.get(form2::Panel2), 0, 0, width, top);
    move(layout_.get(form2::ListBoxView), 0, top, width, listHeight);
    move(layout_.get(form2::Panel1), 0, top + listHeight, width, bottom);
}

void FileListWindow::setRows(const TStringList &paths, const std::vector<std::string_view> &reasons)
{
    // Redraw is off and storage is reserved while rows are added, so the list is painted once at
    // the end.
    const HWND list = layout_.get(form2::ListBoxView);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(list, LB_INITSTORAGE, paths.Count(), 0);
    const MeasuringDc dc(list, layout_.font(FontKind::dialog));
    widestItem_ = 0;
    for (std::size_t i = 0; i < paths.Count(); ++i) {
        // A reason follows a path only when one exists at its index; with no reasons each row is
        // the bare path.
        const std::wstring path = toWide(paths.Get(i) + (i < reasons.size() ? text::rowReason(reasons[i]) : ""));
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
        SIZE size{};
        // A row that cannot be measured does not count; the extent adds 4 designed pixels, scaled
        // to dpi, to the widest row.
        if (::GetTextExtentPoint32W(dc.get(), path.c_str(), static_cast<int>(path.size()), &size))
            widestItem_ = std::max(widestItem_, static_cast<int>(size.cx));
    }
    ::SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widestItem_ + layout_.scaled(4)), 0);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

std::optional<LRESULT> FileListWindow::handleOwn(UINT message, WPARAM, LPARAM)
{
    // Only WM_SIZE is handled here; any other message returns nullopt, unhandled by this window.
    if (message != WM_SIZE)
        return std::nullopt;
    placeControls();
    return 0;
}

}  // namespace belmarin::win
