// The About box: its texts, its places, its copyable lines, how it closes.
#include "app/About.h"
#include "tests/ModalDialog.h"
#include "tests/QStringPrinter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

namespace belmarin {
namespace {

class AboutBox : public testing::Test {
protected:
    template <typename Widget>
    Widget *control(const QString &name)
    {
        auto *widget = box.findChild<Widget *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    TAboutBox box;
};

TEST_F(AboutBox, IsAFixedDialog)
{
    EXPECT_EQ(box.objectName(), QStringLiteral("AboutBox"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于..."));
    EXPECT_EQ(box.minimumSize(), QSize(298, 182));
    EXPECT_EQ(box.maximumSize(), QSize(298, 182));
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

TEST_F(AboutBox, ControlsSitWhereDesigned)
{
    struct Case {
        const char *name;
        QPoint position;
        QString text;  // empty: the text is ours to choose
    };
    const std::vector<Case> cases = {
        {"ProgramIcon", {8, 8}, {}},
        {"Label1", {80, 8}, QStringLiteral("Belmarin")},
        {"Label2", {216, 8}, QStringLiteral("版本 1.2")},
        {"Label3", {80, 40}, {}},
        {"Edit1", {80, 56}, {}},
        {"Label5", {80, 80}, QStringLiteral("作者 :")},
        {"Label6", {120, 80}, {}},
        {"Label7", {80, 96}, QStringLiteral("E-mail :")},
        {"Edit2", {120, 96}, {}},
        {"Label9", {60, 120}, {}},
    };
    auto *panel = control<QWidget>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(8, 8, 281, 145));
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        auto *widget = control<QWidget>(QString::fromLatin1(item.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), panel);
        EXPECT_EQ(widget->pos(), item.position);
        // A text too long for its place would run past the panel's bevel.
        EXPECT_LE(widget->geometry().right(), panel->width() - 2);
        const QString text = widget->property("text").toString();
        if (!item.text.isEmpty()) {
            EXPECT_EQ(text, item.text);
        } else if (item.name != std::string_view("ProgramIcon")) {
            EXPECT_FALSE(text.isEmpty());
        }
    }
    // Lines that follow one another must not overlap.
    EXPECT_LE(control<QWidget>(QStringLiteral("Label1"))->geometry().right(),
              control<QWidget>(QStringLiteral("Label2"))->x());
    EXPECT_LE(control<QWidget>(QStringLiteral("Edit1"))->geometry().bottom(),
              control<QWidget>(QStringLiteral("Label5"))->y());
    EXPECT_LE(control<QWidget>(QStringLiteral("Edit2"))->geometry().bottom(),
              control<QWidget>(QStringLiteral("Label9"))->y());

    auto *ok = control<QPushButton>(QStringLiteral("OKButton"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->geometry(), QRect(111, 156, 75, 25));
    EXPECT_TRUE(ok->isDefault());
}

TEST_F(AboutBox, ShowsTheLogo)
{
    auto *icon = control<QLabel>(QStringLiteral("ProgramIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->size(), QSize(69, 32));
}

TEST_F(AboutBox, AddressLinesAreCopyableButNotEditable)
{
    for (const char *name : {"Edit1", "Edit2"}) {
        SCOPED_TRACE(name);
        auto *edit = control<QLineEdit>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->isEnabled()) << "a disabled line cannot be selected";
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        EXPECT_FALSE(edit->hasFrame());
        EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus) << "not a tab stop";
        EXPECT_FALSE(edit->hasSelectedText());
        EXPECT_EQ(edit->cursorPosition(), 0) << "the start of the text is in view";
        EXPECT_EQ(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Button));
    }
}

TEST_F(AboutBox, OkAndEnterCloseItWithOk)
{
    struct Case {
        const char *name;
        std::function<void()> close;
        int result;
    };
    const std::vector<Case> cases = {
        {"OK", [this] { QTest::mouseClick(control<QPushButton>(QStringLiteral("OKButton")), Qt::LeftButton); },
         QDialog::Accepted},
        {"Enter", [this] { QTest::keyClick(&box, Qt::Key_Return); }, QDialog::Accepted},
        {"close box", [this] { box.close(); }, QDialog::Rejected},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(test::execWith(box, item.close), item.result);
    }
}

// Even when it has an owner window elsewhere, over which Qt would centre it.
TEST(AboutBoxPlace, OpensInTheMiddleOfTheScreen)
{
    QWidget owner;
    owner.setGeometry(0, 0, 120, 90);
    owner.show();
    TAboutBox box(&owner);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QPoint middle = box.screen()->availableGeometry().center();
    EXPECT_LE((box.frameGeometry().center() - middle).manhattanLength(), 2);
}

}  // namespace
}  // namespace belmarin
