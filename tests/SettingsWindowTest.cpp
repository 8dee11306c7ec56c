// The settings file in the window: Clean keeps what the patterns keep and
// says so in a sentence of its own; a line that cannot be used is named in
// Chinese once, in a message box after start-up, and Clean then does not run.
#include "app/Program.h"
#include "tests/MainWindowTest.h"
#include "tests/support/ScopedVariable.h"

#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace belmarin::test {
namespace {

TEST(SettingsInTheWindow, CleanFollowsTheSettingsOrDoesNotRun)
{
    const struct {
        const char *settings;  // null: a folder where the file belongs
        std::optional<QString> box;  // a part of the message box's text
        QString comment;             // after Scan, then Clean
        bool otherGone;
    } cases[] = {
        {"Keep=keep/**\n", std::nullopt, "一些文件按您的设置被保留!", true},
        {"MinimumAge=soon\nKeep=keep/**\n", "belmarin.conf 第 1 行：MinimumAge=soon：不是有效的时间长度",
         "设置文件有误,清除没有进行!", false},
        {"Keep=keep/**\nKept=x\n", "belmarin.conf 第 2 行：Kept=x：未知的设置", "设置文件有误,清除没有进行!", false},
        {nullptr, "belmarin.conf：文件存在，但无法读取", "设置文件有误,清除没有进行!", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "a folder");
        ScratchDir scratch;
        const std::string tmp = scratch.makeDir("tmp");
        scratch.makeFile("tmp/keep/a", 3);
        scratch.makeFile("tmp/other", 5);
        if (c.settings) {
            scratch.makeDir("config/belmarin");
            std::ofstream(scratch / "config/belmarin/belmarin.conf") << c.settings;
        } else {
            scratch.makeDir("config/belmarin/belmarin.conf");
        }
        ScopedTmpdir tmpdir(tmp);
        ScopedVariable configHome("XDG_CONFIG_HOME", scratch / "config");
        RecordingServices os;
        RecordingClock clock;

        QStringList boxes;
        QString comment;
        const auto scanCleanAndClose = [&] {
            TForm1 *form = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == "Form1" && top->isVisible())
                    form = qobject_cast<TForm1 *>(top);
            ASSERT_NE(form, nullptr);
            clickAndWait(*form, "BitBtnScan");
            clickAndWait(*form, "BitBtnClean");
            comment = form->findChild<QLabel *>("LabelComment")->text();
            form->close();
        };
        if (!c.box)
            QTimer::singleShot(0, qApp, scanCleanAndClose);
        const int status = runProgram(os, [&](QMessageBox &box) {
            boxes << box.text();
            QTimer::singleShot(0, &box, [&box] { box.buttons().value(0)->click(); });
            box.exec();
            // Start-up is over once the box is answered.
            QTimer::singleShot(0, qApp, scanCleanAndClose);
        }, &clock);

        EXPECT_EQ(status, 0);
        ASSERT_EQ(boxes.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_TRUE(boxes[0].contains(*c.box)) << boxes[0].toStdString();
        }
        EXPECT_EQ(comment, c.comment);
        EXPECT_TRUE(std::filesystem::exists(tmp + "/keep/a"));
        EXPECT_EQ(std::filesystem::exists(tmp + "/other"), !c.otherGone);
    }
}

}  // namespace
}  // namespace belmarin::test
