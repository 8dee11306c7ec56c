// The file list window: what it lists, how it closes, how it is laid out.
#include "app/Unit2.h"
#include "components/StringList.h"
#include "tests/ModalDialog.h"
#include "tests/QStringPrinter.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace belmarin {
namespace {

// Adds the paths in the given order, keeping any duplicates.
TStringList listOf(const std::vector<std::string> &paths)
{
    TStringList list;
    for (const std::string &path : paths)
        list.Add(path);
    return list;
}

class FileListWindow : public testing::Test {
protected:
    // Looks a child up by object name; a missing one is reported with its name and comes back as
    // null.
    template <typename Widget>
    Widget *control(const char *name)
    {
        auto *widget = form.findChild<Widget *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QListView *list() { return control<QListView>("ListBoxView"); }

    // Reads column 0 of each model row as text.
    QStringList shownRows()
    {
        QStringList rows;
        const QAbstractItemModel *model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString();
        return rows;
    }

    TForm2 form;
};

TEST_F(FileListWindow, ShowsEveryPathInItsOrder)
{
    // The duplicate a.txt stays, and no sorting happens.
    form.setPaths(listOf({"/home/u/t/b.txt", "/home/u/t/a.txt", "/home/u/t/sub/c", "/home/u/t/a.txt"}));
    EXPECT_EQ(shownRows(), QStringList({"/home/u/t/b.txt", "/home/u/t/a.txt", "/home/u/t/sub/c", "/home/u/t/a.txt"}));
}

TEST_F(FileListWindow, EachFillReplacesTheWholeList)
{
    form.setPaths(listOf({"/first/1", "/first/2", "/first/3"}));
    form.setPaths(listOf({"/second/1"}));
    EXPECT_EQ(shownRows(), QStringList({"/second/1"}));

    // An empty list leaves zero rows.
    form.setPaths(TStringList());
    EXPECT_EQ(list()->model()->rowCount(), 0);
}

TEST_F(FileListWindow, KeepsItsOwnCopyOfTheList)
{
    TStringList paths = listOf({"/kept/1", "/kept/2"});
    form.setPaths(paths);
    // Changing the caller's list after the fill must not change what is shown.
    paths.Clear();
    paths.Add("/changed");
    EXPECT_EQ(shownRows(), QStringList({"/kept/1", "/kept/2"}));
}

// Every name stays one row, shown as text the user can read.
TEST_F(FileListWindow, ShowsAnyFileNameOnOneRow)
{
    struct Case {
        std::string bytes;
        QString shown;
    };
    // Bytes that are no UTF-8 show as U+FFFD each. LF, CR and U+2028 show as ↵, so a row stays one
    // line. A tab and DEL become U+FFFD. An empty path is still a row.
    const std::vector<Case> cases = {
        {"/t/plain.txt", QStringLiteral("/t/plain.txt")},
        {"/t/\xe4\xb8\xad\xe6\x96\x87.txt", QStringLiteral("/t/中文.txt")},
        {"/t/bad\xff.txt", QStringLiteral("/t/bad\uFFFD.txt")},
        // "临" in GBK is not UTF-8; each bad byte shows.
        {"/t/gbk\xc1\xd9", QStringLiteral("/t/gbk\uFFFD\uFFFD")},
        {"/t/line\nbreak", QStringLiteral("/t/line\u21B5break")},
        {"/t/crlf\r\n", QStringLiteral("/t/crlf\u21B5\u21B5")},
        {"/t/separator\xe2\x80\xa8x", QStringLiteral("/t/separator\u21B5x")},
        {"/t/tab\there\x7f", QStringLiteral("/t/tab\uFFFDhere\uFFFD")},
        {"", QString()},
    };
    TStringList paths;
    for (const Case &item : cases)
        paths.Add(item.bytes);
    form.setPaths(paths);

    const QStringList rows = shownRows();
    // One row per case, so even the empty path is not dropped.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rows[static_cast<qsizetype>(i)], cases[i].shown) << "row " << i;
}

TEST_F(FileListWindow, EveryWayOfClosingGivesOk)
{
    form.setPaths(listOf({"/a", "/b"}));
    struct Case {
        const char *name;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"button", [this] { QTest::mouseClick(control<QPushButton>("BitBtn1"), Qt::LeftButton); }},
        {"Enter", [this] { QTest::keyClick(&form, Qt::Key_Return); }},
        {"Esc", [this] { QTest::keyClick(&form, Qt::Key_Escape); }},
        // The list has the keys after a click; it must pass these two on.
        {"Enter in the list", [this] { QTest::keyClick(list(), Qt::Key_Return); }},
        {"Esc in the list", [this] { QTest::keyClick(list(), Qt::Key_Escape); }},
        {"close box", [this] { form.close(); }},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // Every way of closing, Esc and the close box included, must end the modal run with
        // Accepted.
        EXPECT_EQ(test::execWith(form, item.close), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(FileListWindow, IsTheDesignedWindow)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Belmarin 1.2"));
    EXPECT_EQ(control<QLabel>("Label1")->text(), QStringLiteral("检测到的文件列表..."));
    EXPECT_EQ(control<QPushButton>("BitBtn1")->text(), QStringLiteral("确定"));
    EXPECT_TRUE(control<QPushButton>("BitBtn1")->isDefault());

    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // A minimum width below the maximum means the window can be resized.
    EXPECT_LT(form.minimumSize().width(), form.maximumSize().width()) << "resizable";

    QListView *view = list();
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(view->focusPolicy(), Qt::ClickFocus) << "not a tab stop";
    EXPECT_EQ(view->frameShadow(), QFrame::Sunken);

    // Offscreen windows have no frame, so the outer place is the client's.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.pos(), QPoint(213, 148));
    EXPECT_EQ(form.size(), QSize(234, 236));
}

TEST_F(FileListWindow, ResizingGivesTheListTheRest)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The sizes cover the designed one, a larger one and a smaller one.
    for (const QSize size : {QSize(234, 236), QSize(600, 420), QSize(180, 150)}) {
        SCOPED_TRACE(size.width());
        form.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(control<QFrame>("Panel2")->geometry(), QRect(0, 0, size.width(), 25));
        // The list gets what the 25-pixel top panel and the 28-pixel bottom panel leave. At 600 x
        // 420 that is a height of 420 - 53 = 367; at 180 x 150 it is 97.
        EXPECT_EQ(list()->geometry(), QRect(0, 25, size.width(), size.height() - 25 - 28));
        EXPECT_EQ(control<QFrame>("Panel1")->geometry(), QRect(0, size.height() - 28, size.width(), 28));
        // The button and the label keep fixed places inside their panels, whatever the window's
        // size.
        EXPECT_EQ(control<QPushButton>("BitBtn1")->geometry(), QRect(80, 2, 73, 25));
        EXPECT_EQ(control<QLabel>("Label1")->pos(), QPoint(2, 8));
    }
}

}  // namespace
}  // namespace belmarin
