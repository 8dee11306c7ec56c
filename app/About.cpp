#include "app/About.h"

#include "app/WindowLook.h"
#include "course/WindowTexts.h"

#include <QFrame>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace belmarin {

namespace {

QFont titleFont()
{
    QFont font;
    // Arial's metric twins first, so the title keeps its width where Arial is missing.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(layout::kAboutTitleFontPixels);
    font.setBold(true);
    return font;
}

}  // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(qtText(text::aboutCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(layout::about::client.width, layout::about::client.height);

    createPanel();
    createTitle();
    createContactLines();
    createOkButton();
}

void TAboutBox::createPanel()
{
    // A sunken box line draws a lowered outer and a raised inner bevel.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Filled in the window colour (white), not the face colour around it.
    QPalette windowColour = Panel1->palette();
    windowColour.setBrush(QPalette::Window, windowColour.brush(QPalette::Base));
    Panel1->setPalette(windowColour);
    Panel1->setAutoFillBackground(true);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    Panel1->setGeometry(qtRect(layout::about::Panel1));
}

void TAboutBox::createTitle()
{
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(qtRect(layout::about::ProgramIcon));
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/logo.png")));

    Label1 = addLabel(Panel1, QStringLiteral("Label1"), qtText(text::programName), layout::about::Label1);
    Label1->setFont(titleFont());
    Label1->adjustSize();
    Label2 = addLabel(Panel1, QStringLiteral("Label2"), QString::fromStdString(text::versionLine(text::shownVersion())),
                      layout::about::Label2);
}

void TAboutBox::createContactLines()
{
    Label3 = addLabel(Panel1, QStringLiteral("Label3"), qtText(text::copyright), layout::about::Label3);
    Edit1 = addCopyableLine(QStringLiteral("Edit1"), qtText(text::documentationPackaged), qtRect(layout::about::Edit1));
    Label5 = addLabel(Panel1, QStringLiteral("Label5"), qtText(text::authorCaption), layout::about::Label5);
    Label6 = addLabel(Panel1, QStringLiteral("Label6"), qtText(text::author), layout::about::Label6);
    Label7 = addLabel(Panel1, QStringLiteral("Label7"), qtText(text::emailCaption), layout::about::Label7);
    Edit2 = addCopyableLine(QStringLiteral("Edit2"), qtText(text::email), qtRect(layout::about::Edit2));

    Label9 = addLabel(Panel1, QStringLiteral("Label9"), qtText(text::terms), layout::about::Label9);
    QPalette blueText = Label9->palette();
    blueText.setColor(QPalette::WindowText, Qt::blue);
    Label9->setPalette(blueText);
}

// A borderless read-only line that looks like a label but lets the user
// select and copy its text.
QLineEdit *TAboutBox::addCopyableLine(const QString &objectName, const QString &text, QRect geometry)
{
    auto *edit = new QLineEdit(text, Panel1);
    edit->setObjectName(objectName);
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette buttonFace = edit->palette();
    buttonFace.setBrush(QPalette::Base, buttonFace.brush(QPalette::Button));
    edit->setPalette(buttonFace);
    // The designed height is too low for the fallback fonts' line height.
    geometry.setHeight(std::max(geometry.height(), edit->sizeHint().height()));
    edit->setGeometry(geometry);
    // setText leaves the cursor at the end, which would scroll a long text's start out of view.
    edit->setCursorPosition(0);
    return edit;
}

void TAboutBox::createOkButton()
{
    OKButton = new QPushButton(qtText(text::ok), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(qtRect(layout::about::OKButton));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Centred on the screen, not over whichever window happens to be active.
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

}  // namespace belmarin
