// Builds the main window's widgets at their fixed places. Object names are
// the control names, so tests find each widget with findChild.
#include "app/Main.h"
#include "app/WindowLook.h"
#include "course/WindowTexts.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace belmarin {

namespace {

// Changes only the WindowText role on a copy of the widget's palette, so every other role keeps
// what the widget inherited.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The panels are painted in the window colour (white), not the face colour
// of the form around them.
void fillWithWindowColour(QWidget *widget)
{
    // Base is copied into Window, and autofill makes the child widget paint that brush; without it
    // the face colour beneath would show through.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A sunken one-pixel panel at its layout place; it serves both as the banner's bevel and as the
// folder panel, which is filled afterwards.
QFrame *makeLoweredBox(QWidget *parent, const char *name, const layout::Box &place)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(qtRect(place));
    return bevel;
}

// An etched line along the top edge of its area; QFrame centres an HLine in
// its frame rectangle, so that rectangle is cut to the line's height.
QFrame *makeTopLine(QWidget *parent, const char *name, const layout::Box &place)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(qtRect(place));
    // For example, a place 400 wide gives a frame rectangle of 400 by kEtchedLineHeight at the
    // widget's top left, so the line is drawn at the top of the area instead of halfway down.
    bevel->setFrameRect(QRect(0, 0, place.width, layout::kEtchedLineHeight));
    return bevel;
}

// A glyph button: the normal picture, and its own picture while disabled when
// there is one (otherwise Qt greys the normal one).
QPushButton *makeButton(QWidget *parent, const char *name, const layout::Box &place, std::string_view text,
                        const QString &glyph, const QString &disabledGlyph = {})
{
    auto *button = new QPushButton(qtText(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(qtRect(place));
    QIcon icon;
    icon.addPixmap(QPixmap(glyph), QIcon::Normal);
    // The Disabled pixmap is added only when a path is given; Scan, Clean and View have one, About
    // and Close do not.
    if (!disabledGlyph.isEmpty())
        icon.addPixmap(QPixmap(disabledGlyph), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(layout::form1::glyphSize, layout::form1::glyphSize));
    // Keeps focus from turning a button into an auto-default one that the Enter key would press.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

void TForm1::createWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromStdString(text::windowCaption()));
    // A title bar with system menu, minimise and close buttons, but no maximise hint, to match the
    // fixed size set next.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(layout::form1::client.width, layout::form1::client.height);
    setWindowIcon(QIcon(QStringLiteral(":/icon32.png")));
    setFont(windowFont());
}

void TForm1::createBanner()
{
    // Bevel1 comes before Image1, so the picture, as the later sibling, is drawn on top of the
    // bevel's inside.
    Bevel1 = makeLoweredBox(this, "Bevel1", layout::form1::Bevel1);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(qtRect(layout::form1::Image1));
    Image1->setAlignment(Qt::AlignCenter);
    // The banner picture is stretched to fill Image1's geometry whatever its own pixel size.
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
}

void TForm1::createTitle()
{
    using layout::form1::titleShadowOffset;
    const QString title = qtText(text::title);
    QFont titleFont = windowFont();
    titleFont.setPixelSize(layout::kTitleFontPixels);
    titleFont.setBold(true);

    // The gray copy first and a little further right and down: the yellow
    // one lies on it and the gray shows as its shadow.
    const layout::Box &place = layout::form1::Label3;
    // Only a position is given: with Label3 at (x, y) the shadow sits at (x + offset, y + offset),
    // and its size comes from adjustSize below.
    Label1 = addLabel(this, QStringLiteral("Label1"), title,
                      {place.left + titleShadowOffset, place.top + titleShadowOffset});
    Label3 = addLabel(this, QStringLiteral("Label3"), title, place);
    // adjustSize must follow setFont, or the labels would keep the size measured in the smaller
    // window font and clip the bold title.
    for (QLabel *label : {Label1, Label3}) {
        label->setFont(titleFont);
        label->adjustSize();
    }
    // Label1 is created first, so the yellow Label3, as the later sibling, is drawn over the gray
    // copy.
    setTextColour(Label1, QColor(0x80, 0x80, 0x80));
    setTextColour(Label3, QColor(0xff, 0xff, 0x00));

    Label2 = addLabel(this, QStringLiteral("Label2"), qtText(text::copyright), layout::form1::Label2);
    setTextColour(Label2, QColor(0x00, 0x00, 0xff));
}

void TForm1::createInstructions()
{
    Bevel3 = makeTopLine(this, "Bevel3", layout::form1::Bevel3);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(qtRect(layout::form1::Memo1));
    Memo1->setReadOnly(true);
    // No frame, no focus, no scroll bars and Base set to the button face make the read-only editor
    // look like plain text on the form.
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    Memo1->setPalette(palette);
    // The margin sets the gap between the box's edge and the instruction text.
    Memo1->document()->setDocumentMargin(layout::form1::instructionMargin);
    Memo1->setPlainText(qtText(text::instructions));

    // Three lines of a fixed height fill the box; the CJK font's own line
    // spacing would push the third line out of it.
    QTextBlockFormat lines;
    // Applied after setPlainText, which replaces the document's blocks; selecting the whole
    // document and merging sets the height on every paragraph while keeping their other block
    // properties.
    lines.setLineHeight(layout::form1::instructionLineHeight, QTextBlockFormat::FixedHeight);
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(lines);
}

void TForm1::createFolderPanel()
{
    // The folder and report widgets are children of Panel1, so their layout places are measured
    // from its top left.
    Panel1 = makeLoweredBox(this, "Panel1", layout::form1::Panel1);
    fillWithWindowColour(Panel1);

    Label5 = addLabel(Panel1, QStringLiteral("Label5"), qtText(text::tempDirCaption), layout::form1::Label5);
    LabelTempDir = addLabel(Panel1, QStringLiteral("LabelTempDir"), qtText(text::tempDirUnknown),
                            layout::form1::LabelTempDir);
    // Parented to Panel1, so the line's place is in the panel's coordinates, like the labels
    // around it.
    Bevel2 = makeTopLine(Panel1, "Bevel2", layout::form1::Bevel2);
    LabelAction = addLabel(Panel1, QStringLiteral("LabelAction"), qtText(text::clickScan),
                           layout::form1::LabelAction);

    // Built after the folder lines and inside Panel1, so the report panel lies over Panel1's
    // filled background.
    createReportPanel();
}

void TForm1::createReportPanel()
{
    PanelReport = new QFrame(Panel1);
    PanelReport->setObjectName(QStringLiteral("PanelReport"));
    PanelReport->setFrameShape(QFrame::NoFrame);
    PanelReport->setGeometry(qtRect(layout::form1::PanelReport));
    fillWithWindowColour(PanelReport);
    // Hidden until showDisplay sets its visibility from PanelReportShown.
    PanelReport->hide();

    // The three totals share one placeholder text until the course reports real counts.
    const QString number = qtText(text::reportNumber);
    LabelFileText = addLabel(PanelReport, QStringLiteral("LabelFileText"), qtText(text::reportFiles),
                             layout::form1::LabelFileText);
    LabelTotalFile = addLabel(PanelReport, QStringLiteral("LabelTotalFile"), number, layout::form1::LabelTotalFile);
    LabelSpaceText = addLabel(PanelReport, QStringLiteral("LabelSpaceText"), qtText(text::reportSpace),
                              layout::form1::LabelSpaceText);
    LabelTotalSpace = addLabel(PanelReport, QStringLiteral("LabelTotalSpace"), number,
                               layout::form1::LabelTotalSpace);
    LabelComment = addLabel(PanelReport, QStringLiteral("LabelComment"), qtText(text::nothingToClean),
                            layout::form1::LabelComment);
    LabelDirText = addLabel(PanelReport, QStringLiteral("LabelDirText"), qtText(text::reportDirs),
                            layout::form1::LabelDirText);
    LabelTotalDir = addLabel(PanelReport, QStringLiteral("LabelTotalDir"), number, layout::form1::LabelTotalDir);
}

void TForm1::createButtons()
{
    BitBtnScan = makeButton(this, "BitBtnScan", layout::form1::BitBtnScan, text::scanButton,
                            QStringLiteral(":/scan.png"), QStringLiteral(":/scan-disabled.png"));
    BitBtnClean = makeButton(this, "BitBtnClean", layout::form1::BitBtnClean, text::cleanButton,
                             QStringLiteral(":/clean.png"), QStringLiteral(":/clean-disabled.png"));
    // Clean and View start disabled; showDisplay later enables them from what the course's display
    // allows.
    BitBtnClean->setEnabled(false);
    BitBtnAbout = makeButton(this, "BitBtnAbout", layout::form1::BitBtnAbout, text::aboutButton,
                             QStringLiteral(":/help.png"));
    BitBtnClose = makeButton(this, "BitBtnClose", layout::form1::BitBtnClose, text::closeButton,
                             QStringLiteral(":/close.png"));
    BitBtnView = makeButton(this, "BitBtnView", layout::form1::BitBtnView, text::viewButton,
                            QStringLiteral(":/view.png"), QStringLiteral(":/view-disabled.png"));
    BitBtnView->setEnabled(false);

    connect(BitBtnScan, &QPushButton::clicked, this, &TForm1::BitBtnScanClick);
    connect(BitBtnClean, &QPushButton::clicked, this, &TForm1::BitBtnCleanClick);
    connect(BitBtnView, &QPushButton::clicked, this, &TForm1::BitBtnViewClick);
    connect(BitBtnAbout, &QPushButton::clicked, this, &TForm1::BitBtnAboutClick);
    // Close goes through QWidget::close, so closeEvent runs and a running command is stopped and
    // waited for.
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TForm1::orderTabs()
{
    // The tab chain runs Scan, View, Clean, About, Close, which differs from the creation order,
    // where View comes last.
    QWidget::setTabOrder(BitBtnScan, BitBtnView);
    QWidget::setTabOrder(BitBtnView, BitBtnClean);
    QWidget::setTabOrder(BitBtnClean, BitBtnAbout);
    QWidget::setTabOrder(BitBtnAbout, BitBtnClose);
}

}  // namespace belmarin
