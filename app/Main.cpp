// The main window's start-up and its wiring to the course of a command: the
// buttons call the course, and the controls show what it displays.
#include "app/Main.h"

#include "app/About.h"
#include "app/FileListModel.h"
#include "app/SizeText.h"
#include "app/Unit2.h"
#include "app/WindowLook.h"
#include "course/CommandTexts.h"
#include "course/WindowTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <utility>

namespace belmarin {

namespace {

void setupMissingTempDirBox(QMessageBox &box)
{
    box.setWindowTitle(QApplication::applicationName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text::missingTempDir()));
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(qtText(text::ok));
}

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

}  // namespace

TForm1::TForm1(OsServices &os, MessageBoxRunner runMessageBox, CourseClock *clock, QWidget *parent)
    : QWidget(parent), course_(os, clock ? *clock : ownClock_, courseHooks(), numberStyle(QLocale::system()))
{
    createWindow();
    createBanner();
    createTitle();
    createInstructions();
    createFolderPanel();
    createButtons();
    orderTabs();
    for (QPushButton *button : {BitBtnScan, BitBtnView, BitBtnClean, BitBtnAbout, BitBtnClose})
        button->installEventFilter(this);
    FormCreate(runMessageBox);
}

TForm1::~TForm1() { course_.close(); }

CourseHooks TForm1::courseHooks()
{
    CourseHooks hooks;
    // Queued to this window: a call still queued when it goes is dropped.
    hooks.post = [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    hooks.changed = [this] { showDisplay(); };
    // Input the window system has delivered but not yet handed out reaches
    // the filter now, while the command still counts as running.
    hooks.ending = [] { QCoreApplication::processEvents(); };
    return hooks;
}

void TForm1::setSecondaryWindows(TAboutBox *aboutBox, TForm2 *form2)
{
    AboutBox = aboutBox;
    Form2 = form2;
}

void TForm1::FormCreate(const MessageBoxRunner &runMessageBox)
{
    startedUp_ = course_.locateTempDir();
    if (startedUp_)
        return;
    QApplication::beep();
    QMessageBox box;
    setupMissingTempDirBox(box);
    if (runMessageBox)
        runMessageBox(box);
    else
        box.exec();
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

void TForm1::showDisplay()
{
    const WindowDisplay &shown = course_.display();
    const auto caption = [this](QLabel *label, const std::string &text) {
        setCaption(label, QString::fromStdString(text));
    };
    setCaption(LabelTempDir, displayPath(shown.LabelTempDir));
    caption(LabelAction, shown.LabelAction);
    caption(LabelDirText, shown.LabelDirText);
    caption(LabelTotalDir, shown.LabelTotalDir);
    caption(LabelFileText, shown.LabelFileText);
    caption(LabelTotalFile, shown.LabelTotalFile);
    caption(LabelSpaceText, shown.LabelSpaceText);
    caption(LabelTotalSpace, shown.LabelTotalSpace);
    caption(LabelComment, shown.LabelComment);
    PanelReport->setVisible(shown.PanelReportShown);
    BitBtnClean->setEnabled(shown.BitBtnCleanEnabled);
    BitBtnView->setEnabled(shown.BitBtnViewEnabled);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    course_.close();
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowed, not queued: a click made during a command must not act
    // once the command is over.
    if (course_.running() && isInput(event->type())) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::BitBtnScanClick() { course_.scan(); }

void TForm1::BitBtnCleanClick() { course_.clean(); }

void TForm1::BitBtnViewClick()
{
    if (!Form2)
        return;
    CommandCourse::ViewList rows = course_.viewList();
    Form2->setRows(std::move(rows.paths), std::move(rows.reasons));
    Form2->exec();
}

void TForm1::BitBtnAboutClick()
{
    if (AboutBox)
        AboutBox->exec();
}

}  // namespace belmarin
