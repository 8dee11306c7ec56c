// The main window's start-up and its command handlers. Each handler sets the
// display fields, lets TempCleaner do the work and shows its report.
#include "app/Main.h"

#include "app/About.h"
#include "app/FileListModel.h"
#include "app/SizeText.h"
#include "app/Unit2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <chrono>
#include <utility>

namespace belmarin {

namespace {

// The results stay hidden this long after the work, with the window frozen,
// so that even a quick scan reads as one.
constexpr std::chrono::milliseconds kResultPause{1000};

// The lines are joined by carriage returns, as the message has always been
// written; a label breaks lines only at line feeds.
QString missingTempDirText()
{
    const QString cr = QStringLiteral("\r");
    QString text = QStringLiteral("ERROR - NO TEMP DIRECTORY FOUND!") + cr + cr +
                         QStringLiteral("Korvaxel could either not locate the Temporary Directory in your system, "
                                        "or the environment variable ") +
                         QLatin1Char('"') + QStringLiteral("temp") + QLatin1Char('"') +
                         QStringLiteral(" is missing, or incorrectly defined in the autoexec.bat file.Please "
                                        "refer to your operating system manual for assistance.") +
                         cr + cr + QStringLiteral("Program will now terminate.");
    return text.replace(cr, QStringLiteral("\n"));
}

void setupMissingTempDirBox(QMessageBox &box)
{
    box.setWindowTitle(QApplication::applicationName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(missingTempDirText());
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
}

// How often the count of entries is redrawn while a command runs.
constexpr std::chrono::milliseconds kProgressInterval{250};

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

QString decimal(std::int64_t count)
{
    return QString::number(static_cast<qlonglong>(count));
}

}  // namespace

TForm1::TForm1(OsServices &os, MessageBoxRunner runMessageBox, QWidget *parent)
    : QWidget(parent), os_(os), cleaner_(os)
{
    createWindow();
    createBanner();
    createTitle();
    createInstructions();
    createFolderPanel();
    createButtons();
    orderTabs();
    cleaner_.setMonitor(&monitor_);
    progressTimer_.setInterval(kProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, &TForm1::showProgress);
    for (QPushButton *button : {BitBtnScan, BitBtnView, BitBtnClean, BitBtnAbout, BitBtnClose})
        button->installEventFilter(this);
    FormCreate(runMessageBox);
}

TForm1::~TForm1() { stopCommand(); }

void TForm1::setSecondaryWindows(TAboutBox *aboutBox, TForm2 *form2)
{
    AboutBox = aboutBox;
    Form2 = form2;
}

void TForm1::FormCreate(const MessageBoxRunner &runMessageBox)
{
    startedUp_ = cleaner_.locateTempDir();
    if (!startedUp_) {
        QApplication::beep();
        QMessageBox box;
        setupMissingTempDirBox(box);
        if (runMessageBox)
            runMessageBox(box);
        else
            box.exec();
        return;
    }
    setCaption(LabelTempDir, displayPath(cleaner_.shownTempDir()));
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (centred_ || event->spontaneous())
        return;
    centred_ = true;
    if (const QScreen *where = screen()) {
        QRect placed = frameGeometry();  // as far as the frame is known before it is mapped
        placed.moveCenter(where->availableGeometry().center());
        move(placed.topLeft());
    }
}

void TForm1::setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void TForm1::showWaiting(const QString &action)
{
    PanelReport->hide();
    waitingText_ = action;
    setCaption(LabelAction, action);
}

void TForm1::showReportTexts(const QString &action, const QString &dirText, const QString &fileText,
                             const QString &spaceText)
{
    setCaption(LabelAction, action);
    setCaption(LabelDirText, dirText);
    setCaption(LabelFileText, fileText);
    setCaption(LabelSpaceText, spaceText);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    stopCommand();
    closed_ = true;
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowed, not queued: a click made during a command must not act
    // once the command is over.
    if (commandRunning_ && isInput(event->type())) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::runCommand(std::function<void()> work, Step counted)
{
    commandRunning_ = true;
    monitor_.entries = 0;
    monitor_.stop = false;
    progressShown_ = false;
    progressTimer_.start();
    work_.start(std::move(work), [this, counted] {
        progressTimer_.stop();
        if (progressShown_)
            showProgress();  // the final count, not one from a moment ago
        (this->*counted)();
    });
}

void TForm1::pauseThen(Step shown)
{
    work_.start([this] { os_.pause(kResultPause); },
                [this, shown] {
                    if (endCommand())
                        (this->*shown)();
                });
}

void TForm1::showProgress()
{
    progressShown_ = true;
    setCaption(LabelAction, waitingText_ + QLatin1Char(' ') +
                                groupedNumber(static_cast<std::int64_t>(monitor_.entries.load())));
}

bool TForm1::endCommand()
{
    // Input the window system has delivered but not yet handed out reaches
    // the filter now, while the command still counts as running.
    QCoreApplication::processEvents();
    commandRunning_ = false;
    return !closed_;
}

void TForm1::stopCommand()
{
    progressTimer_.stop();
    if (!work_.running())
        return;
    monitor_.stop = true;
    work_.waitAndDrop();
    commandRunning_ = false;
}

void TForm1::BitBtnScanClick()
{
    showWaiting(QStringLiteral("扫描中，请等待..."));
    BitBtnClean->setEnabled(false);
    BitBtnView->setEnabled(false);
    setCaption(LabelComment, QStringLiteral("文件夹是空的"));
    runCommand([this] { found_ = cleaner_.scan(); }, &TForm1::scanCounted);
}

void TForm1::scanCounted()
{
    setCaption(LabelTotalDir, decimal(found_.TotalDir));
    setCaption(LabelTotalFile, decimal(found_.TotalFile));
    setCaption(LabelTotalSpace, sizeText(found_.TotalSpace));
    pauseThen(&TForm1::scanShown);
}

void TForm1::scanShown()
{
    showReportTexts(QStringLiteral("扫描操作完成!"), QStringLiteral("子文件夹发现:"), QStringLiteral("文件发现:"),
                    QStringLiteral("被占空间:"));
    PanelReport->show();
    if (found_.TotalDir > 0)
        BitBtnClean->setEnabled(true);
    if (found_.TotalFile > 0) {
        BitBtnClean->setEnabled(true);
        BitBtnView->setEnabled(true);
        setCaption(LabelComment, QStringLiteral("建议清除以回收上面的空间!"));
    }
    // What such a folder holds is neither counted nor cleaned: that matters more.
    if (!found_.unreadable.empty())
        setCaption(LabelComment, QStringLiteral("警告,一些文件夹无法读取,未被统计!"));
}

void TForm1::BitBtnCleanClick()
{
    if (!cleanRefusal_.isEmpty()) {
        setCaption(LabelComment, cleanRefusal_);
        return;
    }
    showWaiting(QStringLiteral("清除中,请等待..."));
    runCommand([this] { removed_ = cleaner_.clean(); }, &TForm1::cleanCounted);
}

void TForm1::cleanCounted()
{
    setCaption(LabelComment, cleanComment());
    pauseThen(&TForm1::cleanShown);
}

// The warning stands for every file left but those the user's own settings
// kept, which get a sentence of their own. The panel has room for one line,
// so the warning wins when both apply.
QString TForm1::cleanComment() const
{
    if (removed_.filesLeft == 0)
        return QStringLiteral("所有临时文件夹中的文件已被清除!");
    const auto bySettings = [](const KeptEntry &entry) {
        return entry.reason == KeepReason::rule || entry.reason == KeepReason::tooYoung;
    };
    if (!removed_.kept.empty() && std::all_of(removed_.kept.begin(), removed_.kept.end(), bySettings))
        return QStringLiteral("一些文件按您的设置被保留!");
    return QStringLiteral("警告,一些文件还在使用中,不能被删除!");
}

void TForm1::cleanShown()
{
    setCaption(LabelTotalDir, decimal(removed_.dirsRemoved));
    showReportTexts(QStringLiteral("清除操作已完成!"), QStringLiteral("子文件夹被移除:"),
                    QStringLiteral("文件被清除:  "), QStringLiteral("空间被收回:  "));
    setCaption(LabelTotalFile, decimal(removed_.filesRemoved));
    setCaption(LabelTotalSpace, sizeText(removed_.bytesRecovered));
    PanelReport->show();
    BitBtnClean->setEnabled(false);
}

void TForm1::BitBtnViewClick()
{
    if (!Form2)
        return;
    Form2->setPaths(cleaner_.FindFile1.Files());
    Form2->exec();
}

void TForm1::BitBtnAboutClick()
{
    if (AboutBox)
        AboutBox->exec();
}

}  // namespace belmarin
