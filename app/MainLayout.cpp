// Builds the main window's widgets at their fixed places. Object names are
// the control names, so tests find each widget with findChild.
#include "app/Main.h"
#include "app/WindowLook.h"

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
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QFrame *makeLoweredBox(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(geometry);
    return bevel;
}

// An etched line along the top edge of its area; QFrame centres an HLine in
// its frame rectangle, so that rectangle is cut to the line's two pixels.
QFrame *makeTopLine(QWidget *parent, const char *name, const QRect &geometry)
{
    constexpr int lineHeight = 2;
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(geometry);
    bevel->setFrameRect(QRect(0, 0, geometry.width(), lineHeight));
    return bevel;
}

// A glyph button: the normal picture, and its own picture while disabled when
// there is one (otherwise Qt greys the normal one).
QPushButton *makeButton(QWidget *parent, const char *name, int left, const QString &text, const QString &glyph,
                        const QString &disabledGlyph = {})
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 280, 73, 25);
    QIcon icon;
    icon.addPixmap(QPixmap(glyph), QIcon::Normal);
    if (!disabledGlyph.isEmpty())
        icon.addPixmap(QPixmap(disabledGlyph), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

void TForm1::createWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Belmarin 1.2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(457, 313);
    setWindowIcon(QIcon(QStringLiteral(":/icon32.png")));
    setFont(windowFont());
}

void TForm1::createBanner()
{
    Bevel1 = makeLoweredBox(this, "Bevel1", QRect(16, 8, 89, 254));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(18, 10, 85, 250);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
}

void TForm1::createTitle()
{
    const QString title = QStringLiteral("临时文件夹清理器");
    QFont titleFont = windowFont();
    titleFont.setPixelSize(19);
    titleFont.setBold(true);

    // The gray copy first and one pixel further right and down: the yellow
    // one lies on it and the gray shows as its shadow.
    Label1 = addLabel(this, QStringLiteral("Label1"), title, QPoint(118, 5));
    Label3 = addLabel(this, QStringLiteral("Label3"), title, QPoint(117, 4));
    for (QLabel *label : {Label1, Label3}) {
        label->setFont(titleFont);
        label->adjustSize();
    }
    setTextColour(Label1, QColor(0x80, 0x80, 0x80));
    setTextColour(Label3, QColor(0xff, 0xff, 0x00));

    Label2 = addLabel(this, QStringLiteral("Label2"), QStringLiteral("版权所有 (C) 2026 Belmarin 开发者"),
                      QPoint(120, 32));
    setTextColour(Label2, QColor(0x00, 0x00, 0xff));
}

void TForm1::createInstructions()
{
    Bevel3 = makeTopLine(this, "Bevel3", QRect(16, 272, 425, 9));

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(120, 56, 321, 41);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    Memo1->setPalette(palette);
    Memo1->document()->setDocumentMargin(1);
    Memo1->setPlainText(QStringLiteral("单击 扫描 来报告在临时文件夹中的文件数和被占用的 \n"
                                       "空间。你可以使用 清除 从你的系统中永久地移去这些 \n"
                                       "文件。"));

    // Three lines of 13 pixels fill the 41 pixels of the box; the CJK
    // font's own line spacing would push the third line out of it.
    QTextBlockFormat lines;
    lines.setLineHeight(13, QTextBlockFormat::FixedHeight);
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(lines);
}

void TForm1::createFolderPanel()
{
    Panel1 = makeLoweredBox(this, "Panel1", QRect(120, 104, 321, 158));
    fillWithWindowColour(Panel1);

    Label5 = addLabel(Panel1, QStringLiteral("Label5"), QStringLiteral("临时文件夹 :"), QPoint(8, 8));
    LabelTempDir = addLabel(Panel1, QStringLiteral("LabelTempDir"), QStringLiteral("?:\\"), QPoint(90, 8));
    Bevel2 = makeTopLine(Panel1, "Bevel2", QRect(8, 32, 305, 9));
    LabelAction = addLabel(Panel1, QStringLiteral("LabelAction"), QStringLiteral("单击 扫描 按钮来开始扫描..."),
                           QPoint(8, 40));

    createReportPanel();
}

void TForm1::createReportPanel()
{
    PanelReport = new QFrame(Panel1);
    PanelReport->setObjectName(QStringLiteral("PanelReport"));
    PanelReport->setFrameShape(QFrame::NoFrame);
    PanelReport->setGeometry(8, 64, 281, 73);
    fillWithWindowColour(PanelReport);
    PanelReport->hide();

    LabelFileText = addLabel(PanelReport, QStringLiteral("LabelFileText"), QStringLiteral("文件找到 :"),
                             QPoint(24, 16));
    LabelTotalFile = addLabel(PanelReport, QStringLiteral("LabelTotalFile"), QStringLiteral("0"),
                              QPoint(152, 16));
    LabelSpaceText = addLabel(PanelReport, QStringLiteral("LabelSpaceText"), QStringLiteral("占用空间 :"),
                              QPoint(24, 32));
    LabelTotalSpace = addLabel(PanelReport, QStringLiteral("LabelTotalSpace"), QStringLiteral("0"),
                               QPoint(152, 32));
    LabelComment = addLabel(PanelReport, QStringLiteral("LabelComment"), QStringLiteral("无需清理 !"),
                            QPoint(0, 56));
    LabelDirText = addLabel(PanelReport, QStringLiteral("LabelDirText"), QStringLiteral("子文件夹发现 :"),
                            QPoint(24, 0));
    LabelTotalDir = addLabel(PanelReport, QStringLiteral("LabelTotalDir"), QStringLiteral("0"),
                             QPoint(152, 0));
}

void TForm1::createButtons()
{
    BitBtnScan = makeButton(this, "BitBtnScan", 16, QStringLiteral("扫描(&S)"), QStringLiteral(":/scan.png"),
                            QStringLiteral(":/scan-disabled.png"));
    BitBtnClean = makeButton(this, "BitBtnClean", 176, QStringLiteral("清除"), QStringLiteral(":/clean.png"),
                             QStringLiteral(":/clean-disabled.png"));
    BitBtnClean->setEnabled(false);
    BitBtnAbout = makeButton(this, "BitBtnAbout", 288, QStringLiteral("关于(&A)"), QStringLiteral(":/help.png"));
    BitBtnClose = makeButton(this, "BitBtnClose", 368, QStringLiteral("关闭(&C)"), QStringLiteral(":/close.png"));
    BitBtnView = makeButton(this, "BitBtnView", 96, QStringLiteral("查看(&V)"), QStringLiteral(":/view.png"),
                            QStringLiteral(":/view-disabled.png"));
    BitBtnView->setEnabled(false);

    connect(BitBtnScan, &QPushButton::clicked, this, &TForm1::BitBtnScanClick);
    connect(BitBtnClean, &QPushButton::clicked, this, &TForm1::BitBtnCleanClick);
    connect(BitBtnView, &QPushButton::clicked, this, &TForm1::BitBtnViewClick);
    connect(BitBtnAbout, &QPushButton::clicked, this, &TForm1::BitBtnAboutClick);
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TForm1::orderTabs()
{
    QWidget::setTabOrder(BitBtnScan, BitBtnView);
    QWidget::setTabOrder(BitBtnView, BitBtnClean);
    QWidget::setTabOrder(BitBtnClean, BitBtnAbout);
    QWidget::setTabOrder(BitBtnAbout, BitBtnClose);
}

}  // namespace belmarin
