// The main window: the temporary folder, the report panel and the five
// buttons. The work behind Scan and Clean lives in TempCleaner and runs off
// the window's thread; the handlers here only show what it reports.
#pragma once

#include "app/BackgroundWork.h"
#include "cleaner/TempCleaner.h"
#include "components/WorkMonitor.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QMessageBox;
class QPushButton;
class QTextEdit;

namespace belmarin {

class TAboutBox;
class TForm2;

// Shows the missing-folder message box and returns once it is closed. Empty
// means QMessageBox::exec(); tests answer the box themselves.
using MessageBoxRunner = std::function<void(QMessageBox &box)>;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Looks for the temporary folder at once; when there is none it beeps and
    // shows the message, and startedUp() is false.
    explicit TForm1(OsServices &os, MessageBoxRunner runMessageBox = {}, QWidget *parent = nullptr);
    // Stops a running command at its next entry and waits for it.
    ~TForm1() override;

    bool startedUp() const { return startedUp_; }
    // Lets the program give Clean the user's settings.
    TempCleaner &cleaner() { return cleaner_; }
    // Clean then only shows `reason` (settings that cannot be used), since it
    // would not do what the user wrote; empty lets it run again.
    void refuseClean(const QString &reason) { cleanRefusal_ = reason; }
    void setSecondaryWindows(TAboutBox *aboutBox, TForm2 *form2);

    // From a click on Scan or Clean until its report is shown. The buttons
    // take no clicks and no keys meanwhile.
    bool commandRunning() const { return commandRunning_; }

protected:
    void showEvent(QShowEvent *event) override;
    // Closing during a command stops it at the next entry, waits for it and
    // lets the window close.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const MessageBoxRunner &runMessageBox);
    void BitBtnScanClick();
    void scanCounted();
    void scanShown();
    void BitBtnCleanClick();
    void cleanCounted();
    QString cleanComment() const;
    void cleanShown();
    void BitBtnViewClick();
    void BitBtnAboutClick();

    // Building the window, in MainLayout.cpp.
    void createWindow();
    void createBanner();
    void createTitle();
    void createInstructions();
    void createFolderPanel();
    void createReportPanel();
    void createButtons();
    void orderTabs();

    // Display fields. Labels size themselves to their text.
    void setCaption(QLabel *label, const QString &text);
    void showWaiting(const QString &action);
    void showReportTexts(const QString &action, const QString &dirText, const QString &fileText,
                         const QString &spaceText);

    // A command's course: its work off the window's thread, with the count of
    // entries shown as it grows, then the pause with the results hidden. Each
    // step calls the next on the window's thread.
    using Step = void (TForm1::*)();
    void runCommand(std::function<void()> work, Step counted);
    void pauseThen(Step shown);
    void showProgress();
    // Drops the clicks and keys that came during the command, then lets
    // the buttons take them again. False when the window closed meanwhile.
    bool endCommand();
    void stopCommand();

    OsServices &os_;
    TempCleaner cleaner_;
    WorkMonitor monitor_;
    ScanReport found_;
    CleanReport removed_;
    BackgroundWork work_;
    QTimer progressTimer_;
    QString waitingText_;
    QString cleanRefusal_;
    bool progressShown_ = false;
    bool commandRunning_ = false;
    bool closed_ = false;
    bool startedUp_ = false;
    bool centred_ = false;
    TAboutBox *AboutBox = nullptr;
    TForm2 *Form2 = nullptr;

    QFrame *Bevel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Bevel3 = nullptr;
    QTextEdit *Memo1 = nullptr;
    QPushButton *BitBtnScan = nullptr;
    QPushButton *BitBtnClean = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *LabelTempDir = nullptr;
    QFrame *Bevel2 = nullptr;
    QLabel *LabelAction = nullptr;
    QFrame *PanelReport = nullptr;
    QLabel *LabelFileText = nullptr;
    QLabel *LabelTotalFile = nullptr;
    QLabel *LabelSpaceText = nullptr;
    QLabel *LabelTotalSpace = nullptr;
    QLabel *LabelComment = nullptr;
    QLabel *LabelDirText = nullptr;
    QLabel *LabelTotalDir = nullptr;
    QPushButton *BitBtnAbout = nullptr;
    QPushButton *BitBtnClose = nullptr;
    QPushButton *BitBtnView = nullptr;
};

}  // namespace belmarin
