// The main window's start-up and its command handlers. Each handler sets the
// display fields, lets TempCleaner do the work and shows its report.
#include "app/Main.h"

#include "app/About.h"
#include "app/SizeText.h"
#include "app/Unit2.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <chrono>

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

// Paints what has been set so far before the long work starts. User input
// stays queued: a click waiting here must not start a second command inside
// this one.
void paintPendingTexts(QWidget *window)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window->repaint();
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
    FormCreate(runMessageBox);
}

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
    setCaption(LabelTempDir, QFile::decodeName(cleaner_.TempDir().c_str()));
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

void TForm1::BitBtnScanClick()
{
    showWaiting(QStringLiteral("扫描中，请等待..."));
    BitBtnClean->setEnabled(false);
    BitBtnView->setEnabled(false);
    setCaption(LabelComment, QStringLiteral("文件夹是空的"));
    paintPendingTexts(this);

    const ScanReport found = cleaner_.scan();
    setCaption(LabelTotalDir, decimal(found.TotalDir));
    setCaption(LabelTotalFile, decimal(found.TotalFile));
    setCaption(LabelTotalSpace, sizeText(found.TotalSpace));

    os_.pause(kResultPause);

    showReportTexts(QStringLiteral("扫描操作完成!"), QStringLiteral("子文件夹发现:"), QStringLiteral("文件发现:"),
                    QStringLiteral("被占空间:"));
    PanelReport->show();
    if (found.TotalDir > 0)
        BitBtnClean->setEnabled(true);
    if (found.TotalFile > 0) {
        BitBtnClean->setEnabled(true);
        BitBtnView->setEnabled(true);
        setCaption(LabelComment, QStringLiteral("建议清除以回收上面的空间!"));
    }
}

void TForm1::BitBtnCleanClick()
{
    showWaiting(QStringLiteral("清除中,请等待..."));
    paintPendingTexts(this);

    const CleanReport removed = cleaner_.clean();
    setCaption(LabelComment, removed.filesLeft > 0 ? QStringLiteral("警告,一些文件还在使用中,不能被删除!")
                                                   : QStringLiteral("所有临时文件夹中的文件已被清除!"));

    os_.pause(kResultPause);

    setCaption(LabelTotalDir, decimal(removed.dirsRemoved));
    showReportTexts(QStringLiteral("清除操作已完成!"), QStringLiteral("子文件夹被移除:"),
                    QStringLiteral("文件被清除:  "), QStringLiteral("空间被收回:  "));
    setCaption(LabelTotalFile, decimal(removed.filesRemoved));
    setCaption(LabelTotalSpace, sizeText(removed.bytesRecovered));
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
