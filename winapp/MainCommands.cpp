// The main window's buttons, and the course's display copied into the
// controls: only what changed, so that nothing flickers.
#include "winapp/MainWindow.h"

#include "winapp/ControlIds.h"

#include "platform/win32/Win32Text.h"

namespace belmarin::win {

void MainWindow::onButton(int id)
{
    // A click sent during a command (BM_CLICK, an accelerator) is ignored.
    if (course_.running())
        return;
    switch (id) {
    case form1::BitBtnScan:
        course_.scan();
        break;
    case form1::BitBtnClean:
        course_.clean();
        break;
    case form1::BitBtnView:
        BitBtnViewClick();
        break;
    case form1::BitBtnAbout:
        BitBtnAboutClick();
        break;
    case form1::BitBtnClose:
        ::PostMessageW(window_, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void MainWindow::showDisplay()
{
    if (!window_)
        return;
    const WindowDisplay &shown = course_.display();
    const auto caption = [this](int id, const std::string &text) {
        const std::wstring wide = toWide(text);
        if (windowText(control(id)) != wide)
            layout_.setText(id, wide);
    };
    caption(form1::LabelTempDir, shown.LabelTempDir);
    caption(form1::LabelAction, shown.LabelAction);
    caption(form1::LabelDirText, shown.LabelDirText);
    caption(form1::LabelTotalDir, shown.LabelTotalDir);
    caption(form1::LabelFileText, shown.LabelFileText);
    caption(form1::LabelTotalFile, shown.LabelTotalFile);
    caption(form1::LabelSpaceText, shown.LabelSpaceText);
    caption(form1::LabelTotalSpace, shown.LabelTotalSpace);
    caption(form1::LabelComment, shown.LabelComment);
    ::ShowWindow(control(form1::PanelReport), shown.PanelReportShown ? SW_SHOW : SW_HIDE);
    const HWND focused = ::GetFocus();
    ::EnableWindow(control(form1::BitBtnClean), shown.BitBtnCleanEnabled);
    ::EnableWindow(control(form1::BitBtnView), shown.BitBtnViewEnabled);
    // A button disabled under the focus passes it on to the next one, as
    // the Qt window's does, instead of leaving the window with none.
    if (focused && !::IsWindowEnabled(focused) && ::IsChild(window_, focused))
        ::SetFocus(::GetNextDlgTabItem(window_, focused, FALSE));
}

void MainWindow::BitBtnViewClick()
{
    const CommandCourse::ViewList rows = course_.viewList();
    form2_->setRows(rows.paths, rows.reasons);
    form2_->showModal();
}

void MainWindow::BitBtnAboutClick() { aboutBox_->showModal(); }

}  // namespace belmarin::win
