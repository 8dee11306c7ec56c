// The main window's command handlers. Each sets the display fields, lets
// TempCleaner do the work off the window's thread and shows its report.
#include "winapp/MainWindow.h"

#include "winapp/ControlIds.h"
#include "winapp/Messages.h"
#include "winapp/NumberText.h"

#include <algorithm>

namespace belmarin::win {

void MainWindow::onButton(int id)
{
    // A click sent during a command (BM_CLICK, an accelerator) is ignored.
    if (commandRunning_)
        return;
    switch (id) {
    case form1::BitBtnScan:
        BitBtnScanClick();
        break;
    case form1::BitBtnClean:
        BitBtnCleanClick();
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

void MainWindow::setReportShown(bool shown)
{
    ::ShowWindow(control(form1::PanelReport), shown ? SW_SHOW : SW_HIDE);
}

void MainWindow::showWaiting(const std::wstring &action)
{
    setReportShown(false);
    waitingText_ = action;
    setCaption(form1::LabelAction, action);
}

void MainWindow::showReportTexts(const wchar_t *action, const wchar_t *dirText, const wchar_t *fileText,
                                 const wchar_t *spaceText)
{
    setCaption(form1::LabelAction, action);
    setCaption(form1::LabelDirText, dirText);
    setCaption(form1::LabelFileText, fileText);
    setCaption(form1::LabelSpaceText, spaceText);
}

void MainWindow::runCommand(std::function<void()> work)
{
    commandRunning_ = true;
    monitor_.entries = 0;
    monitor_.stop = false;
    progressShown_ = false;
    ::SetTimer(window_, kProgressTimer, static_cast<UINT>(options_.progressInterval.count()), nullptr);
    worker_.start(std::move(work), window_, kCommandDone);
}

void MainWindow::workDone()
{
    worker_.wait();
    ::KillTimer(window_, kProgressTimer);
    if (progressShown_)
        showProgress();  // the final count, not one from a moment ago
    if (scanning_)
        scanCounted();
    else
        cleanCounted();
    ::SetTimer(window_, kPauseTimer, static_cast<UINT>(options_.resultPause.count()), nullptr);
}

void MainWindow::pauseOver()
{
    ::KillTimer(window_, kPauseTimer);
    // Input that came during the command is dropped while it still counts as running.
    dropPendingInput();
    commandRunning_ = false;
    if (scanning_)
        scanShown();
    else
        cleanShown();
}

void MainWindow::showProgress()
{
    progressShown_ = true;
    setCaption(form1::LabelAction,
               waitingText_ + L' ' + groupedNumber(static_cast<std::int64_t>(monitor_.entries.load()),
                                                   userThousandsSeparator()));
}

void MainWindow::stopCommand()
{
    if (!worker_.running())
        return;
    monitor_.stop = true;
    worker_.wait();
    if (window_) {
        ::KillTimer(window_, kProgressTimer);
        ::KillTimer(window_, kPauseTimer);
    }
    commandRunning_ = false;
}

void MainWindow::BitBtnScanClick()
{
    showWaiting(L"扫描中，请等待...");
    ::EnableWindow(control(form1::BitBtnClean), FALSE);
    ::EnableWindow(control(form1::BitBtnView), FALSE);
    setCaption(form1::LabelComment, L"文件夹是空的");
    scanning_ = true;
    runCommand([this] { found_ = cleaner_.scan(); });
}

void MainWindow::scanCounted()
{
    setCaption(form1::LabelTotalDir, decimal(found_.TotalDir));
    setCaption(form1::LabelTotalFile, decimal(found_.TotalFile));
    setCaption(form1::LabelTotalSpace, sizeText(found_.TotalSpace));
}

void MainWindow::scanShown()
{
    showReportTexts(L"扫描操作完成!", L"子文件夹发现:", L"文件发现:", L"被占空间:");
    setReportShown(true);
    if (found_.TotalDir > 0)
        ::EnableWindow(control(form1::BitBtnClean), TRUE);
    if (found_.TotalFile > 0) {
        ::EnableWindow(control(form1::BitBtnClean), TRUE);
        ::EnableWindow(control(form1::BitBtnView), TRUE);
        setCaption(form1::LabelComment, L"建议清除以回收上面的空间!");
    }
    // What such a folder holds is neither counted nor cleaned: that matters more.
    if (!found_.unreadable.empty())
        setCaption(form1::LabelComment, L"警告,一些文件夹无法读取,未被统计!");
}

void MainWindow::BitBtnCleanClick()
{
    if (!cleanRefusal_.empty()) {
        setCaption(form1::LabelComment, cleanRefusal_);
        return;
    }
    showWaiting(L"清除中,请等待...");
    scanning_ = false;
    runCommand([this] { removed_ = cleaner_.clean(); });
}

void MainWindow::cleanCounted() { setCaption(form1::LabelComment, cleanComment()); }

// The warning stands for every file left but those the user's own settings
// kept, which get a sentence of their own. The panel has room for one line,
// so the warning wins when both apply.
std::wstring MainWindow::cleanComment() const
{
    if (removed_.filesLeft == 0)
        return L"所有临时文件夹中的文件已被清除!";
    const auto bySettings = [](const KeptEntry &entry) {
        return entry.reason == KeepReason::rule || entry.reason == KeepReason::tooYoung;
    };
    if (!removed_.kept.empty() && std::all_of(removed_.kept.begin(), removed_.kept.end(), bySettings))
        return L"一些文件按您的设置被保留!";
    return L"警告,一些文件还在使用中,不能被删除!";
}

void MainWindow::cleanShown()
{
    setCaption(form1::LabelTotalDir, decimal(removed_.dirsRemoved));
    showReportTexts(L"清除操作已完成!", L"子文件夹被移除:", L"文件被清除:  ", L"空间被收回:  ");
    setCaption(form1::LabelTotalFile, decimal(removed_.filesRemoved));
    setCaption(form1::LabelTotalSpace, sizeText(removed_.bytesRecovered));
    setReportShown(true);
    ::EnableWindow(control(form1::BitBtnClean), FALSE);
}

void MainWindow::BitBtnViewClick()
{
    form2_->setPaths(cleaner_.FindFile1.Files());
    form2_->showModal();
}

void MainWindow::BitBtnAboutClick() { aboutBox_->showModal(); }

}  // namespace belmarin::win
