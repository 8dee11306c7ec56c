// The main window: the temporary folder, the report panel and the five
// buttons. The course of Scan and Clean lives in CommandCourse, without
// widgets; the window wires its buttons to it and shows what it reports.
#pragma once

#include "app/QtCourseClock.h"
#include "course/CommandCourse.h"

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
    // `clock` times the live count and the pause; null uses Qt's timers.
    explicit TForm1(OsServices &os, MessageBoxRunner runMessageBox = {}, CourseClock *clock = nullptr,
                    QWidget *parent = nullptr);
    // Stops a running command at its next entry and waits for it.
    ~TForm1() override;

    bool startedUp() const { return startedUp_; }
    // Lets the program give Clean the user's settings.
    TempCleaner &cleaner() { return course_.cleaner(); }
    // Clean then only shows `reason` (settings that cannot be used), since it
    // would not do what the user wrote; empty lets it run again.
    void refuseClean(const QString &reason) { course_.refuseClean(reason.toStdString()); }
    void setSecondaryWindows(TAboutBox *aboutBox, TForm2 *form2);

    // From a click on Scan or Clean until its report is shown. The buttons
    // take no clicks and no keys meanwhile.
    bool commandRunning() const { return course_.running(); }

protected:
    void showEvent(QShowEvent *event) override;
    // Closing during a command stops it at the next entry, waits for it and
    // lets the window close.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const MessageBoxRunner &runMessageBox);
    void BitBtnScanClick();
    void BitBtnCleanClick();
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

    // Labels size themselves to their text.
    void setCaption(QLabel *label, const QString &text);
    // Copies what the course shows into the controls.
    void showDisplay();
    // Hands the course's calls from its worker to this thread.
    CourseHooks courseHooks();

    // Before the course, which uses it until its end.
    QtCourseClock ownClock_;
    CommandCourse course_;
    bool startedUp_ = false;
    bool centred_ = false;
    TAboutBox *AboutBox = nullptr;
    TForm2 *Form2 = nullptr;

    QFrame *Bevel1 = nullptr;  // the sunken frame round the banner picture
    QLabel *Image1 = nullptr;  // the banner picture down the left side
    QLabel *Label1 = nullptr;  // the title's gray shadow, under Label3
    QLabel *Label3 = nullptr;  // the title itself, in yellow
    QLabel *Label2 = nullptr;  // the copyright line under the title
    QFrame *Bevel3 = nullptr;  // the line above the buttons
    QTextEdit *Memo1 = nullptr;  // the instructions
    QPushButton *BitBtnScan = nullptr;
    QPushButton *BitBtnClean = nullptr;
    QFrame *Panel1 = nullptr;  // the sunken panel of the folder and the report
    QLabel *Label5 = nullptr;  // the caption before the folder's path
    QLabel *LabelTempDir = nullptr;
    QFrame *Bevel2 = nullptr;  // the line under the folder's path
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
