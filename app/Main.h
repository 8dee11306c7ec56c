// The main window: the temporary folder, the report panel and the five
// buttons. The work behind Scan and Clean lives in TempCleaner; the handlers
// here only show what it reports.
#pragma once

#include "cleaner/TempCleaner.h"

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

    bool startedUp() const { return startedUp_; }
    // Lets the program give Clean the user's settings.
    TempCleaner &cleaner() { return cleaner_; }
    void setSecondaryWindows(TAboutBox *aboutBox, TForm2 *form2);

protected:
    void showEvent(QShowEvent *event) override;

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

    // Display fields. Labels size themselves to their text.
    void setCaption(QLabel *label, const QString &text);
    void showWaiting(const QString &action);
    void showReportTexts(const QString &action, const QString &dirText, const QString &fileText,
                         const QString &spaceText);

    OsServices &os_;
    TempCleaner cleaner_;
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
