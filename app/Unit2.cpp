/*
 * Builds the file list dialog by hand, stacking three parts with no margins: a top panel with the
 * heading label, a list view in the middle, and a bottom panel holding one default OK button. The
 * list view shows a FileListModel, and setPaths and setRows only forward to that model. The
 * constructor must therefore have run createListBox before either of them is called.
 */
#include "app/Unit2.h"

#include "app/FileListModel.h"
#include "app/WindowLook.h"
#include "course/WindowTexts.h"

#include <QFrame>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace belmarin {

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromStdString(text::windowCaption()));
    // Without the maximize hint, the title bar offers only minimize and close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTopPanel());
    // Stretch 1 gives the list all the height the two fixed-height panels leave over.
    layout->addWidget(createListBox(), 1);
    layout->addWidget(createBottomPanel());

    // This is the client size from the shared layout, and the panels' fixed heights come out of
    // it.
    resize(layout::form2::client.width, layout::form2::client.height);
    // A placed window: Qt centres a dialog unless it has been moved.
    move(layout::form2::left, layout::form2::top);
}

QFrame *TForm2::createTopPanel()
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setFixedHeight(layout::form2::topPanelHeight);
    Label1 = addLabel(Panel2, QStringLiteral("Label1"), qtText(text::fileListHeading), layout::form2::Label1);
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
    // No eliding, so long paths keep all their characters.
    ListBoxView->setTextElideMode(Qt::ElideNone);
    // Parented to the view, so Qt deletes the model together with it.
    model_ = new FileListModel(font(), ListBoxView);
    ListBoxView->setModel(model_);
    return ListBoxView;
}

QFrame *TForm2::createBottomPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFixedHeight(layout::form2::bottomPanelHeight);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), qtText(text::fileListButton), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(qtRect(layout::form2::BitBtn1));
    // As the default button, Enter anywhere in the dialog presses it.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    return Panel1;
}

void TForm2::setPaths(const TStringList &paths) { model_->setPaths(paths); }

void TForm2::setRows(TStringList paths, std::vector<std::string_view> reasons)
{
    model_->setRows(std::move(paths), std::move(reasons));
}

void TForm2::reject() { accept(); }

}  // namespace belmarin
