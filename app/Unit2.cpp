#include "app/Unit2.h"

#include "app/FileListModel.h"
#include "app/WindowLook.h"

#include <QFrame>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace belmarin {

namespace {
// The designed client area; with the classic frame the window is 242 x 263.
constexpr QSize kClientSize(234, 236);
constexpr QPoint kPosition(213, 148);
constexpr int kTopPanelHeight = 25;
constexpr int kBottomPanelHeight = 28;
}  // namespace

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Belmarin 1.2"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTopPanel());
    layout->addWidget(createListBox(), 1);
    layout->addWidget(createBottomPanel());

    resize(kClientSize);
    // A placed window: Qt centres a dialog unless it has been moved.
    move(kPosition);
}

QFrame *TForm2::createTopPanel()
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setFixedHeight(kTopPanelHeight);
    Label1 = addLabel(Panel2, QStringLiteral("Label1"), QStringLiteral("检测到的文件列表..."), QPoint(2, 8));
    return Panel2;
}

QListView *TForm2::createListBox()
{
    ListBoxView = new QListView(this);
    ListBoxView->setObjectName(QStringLiteral("ListBoxView"));
    ListBoxView->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    ListBoxView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Not a tab stop, but a click gives it the keys for scrolling.
    ListBoxView->setFocusPolicy(Qt::ClickFocus);
    // With a million rows only uniform rows keep opening and scrolling fast.
    ListBoxView->setUniformItemSizes(true);
    ListBoxView->setTextElideMode(Qt::ElideNone);
    model_ = new FileListModel(font(), ListBoxView);
    ListBoxView->setModel(model_);
    return ListBoxView;
}

QFrame *TForm2::createBottomPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFixedHeight(kBottomPanelHeight);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(80, 2, 73, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    return Panel1;
}

void TForm2::setPaths(const TStringList &paths) { model_->setPaths(paths); }

void TForm2::reject() { accept(); }

}  // namespace belmarin
