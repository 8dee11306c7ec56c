#include "app/About.h"

#include "app/WindowLook.h"

#include <QFrame>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace belmarin {

namespace {

constexpr QSize kClientSize(298, 182);
constexpr int kEditHeight = 13;

// The makers' lines. There is no web site or mail box behind this program, so
// the address lines point at what does exist: the documentation the package
// installs, and the plain fact that no address is given.
const QString kCopyright = QStringLiteral("版权所有 (C) 2026 Belmarin 开发者");
const QString kDocumentation = QStringLiteral("file:///usr/share/doc/belmarin/");
const QString kAuthor = QStringLiteral("Belmarin 开发者");
const QString kEmail = QStringLiteral("未提供");
const QString kTerms = QStringLiteral("本程序按原样提供，不附带任何担保。");

QFont titleFont()
{
    QFont font;
    // Arial's metric twins first, so the title keeps its width where Arial is missing.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(24);
    font.setBold(true);
    return font;
}

}  // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(kClientSize);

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
    Panel1->setGeometry(8, 8, 281, 145);
}

void TAboutBox::createTitle()
{
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 69, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/logo.png")));

    Label1 = addLabel(Panel1, QStringLiteral("Label1"), QStringLiteral("Belmarin"), QPoint(80, 8));
    Label1->setFont(titleFont());
    Label1->adjustSize();
    Label2 = addLabel(Panel1, QStringLiteral("Label2"), QStringLiteral("版本 1.2"), QPoint(216, 8));
}

void TAboutBox::createContactLines()
{
    Label3 = addLabel(Panel1, QStringLiteral("Label3"), kCopyright, QPoint(80, 40));
    Edit1 = addCopyableLine(QStringLiteral("Edit1"), kDocumentation, QRect(80, 56, 193, kEditHeight));
    Label5 = addLabel(Panel1, QStringLiteral("Label5"), QStringLiteral("作者 :"), QPoint(80, 80));
    Label6 = addLabel(Panel1, QStringLiteral("Label6"), kAuthor, QPoint(120, 80));
    Label7 = addLabel(Panel1, QStringLiteral("Label7"), QStringLiteral("E-mail :"), QPoint(80, 96));
    Edit2 = addCopyableLine(QStringLiteral("Edit2"), kEmail, QRect(120, 96, 145, kEditHeight));

    Label9 = addLabel(Panel1, QStringLiteral("Label9"), kTerms, QPoint(60, 120));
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
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 156, 75, 25);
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
