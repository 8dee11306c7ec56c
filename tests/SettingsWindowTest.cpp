// The settings file in the window: Clean keeps what the patterns keep, as it
// keeps files in use, and a value that cannot be used is named once in a
// message box after start-up and otherwise ignored.
#include "app/Program.h"
#include "tests/MainWindowTest.h"
#include "tests/support/ScopedVariable.h"

#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace belmarin::test {
namespace {

TEST(SettingsInTheWindow, KeptFilesStayAndABadValueIsShownOnce)
{
    ScratchDir scratch;
    const std::string tmp = scratch.makeDir("tmp");
    scratch.makeFile("tmp/keep/a", 3);
    scratch.makeFile("tmp/other", 5);
    scratch.makeDir("config/belmarin");
    std::ofstream(scratch / "config/belmarin/belmarin.conf") << "MinimumAge=soon\nKeep=keep/**\n";
    ScopedTmpdir tmpdir(tmp);
    ScopedVariable configHome("XDG_CONFIG_HOME", scratch / "config");
    RecordingServices os;

    QStringList boxes;
    QString comment;
    const int status = runProgram(os, [&](QMessageBox &box) {
        boxes << box.text();
        QTimer::singleShot(0, &box, [&box] { box.buttons().value(0)->click(); });
        box.exec();
        // Start-up is over once the box is answered: clean, then close.
        QTimer::singleShot(0, qApp, [&] {
            TForm1 *form = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == "Form1")
                    form = qobject_cast<TForm1 *>(top);
            ASSERT_NE(form, nullptr);
            clickAndWait(*form, "BitBtnScan");
            clickAndWait(*form, "BitBtnClean");
            comment = form->findChild<QLabel *>("LabelComment")->text();
            form->close();
        });
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("belmarin.conf:1: MinimumAge=soon")) << boxes[0].toStdString();
    EXPECT_TRUE(std::filesystem::exists(tmp + "/keep/a"));
    EXPECT_FALSE(std::filesystem::exists(tmp + "/other"));
    EXPECT_EQ(comment, QStringLiteral("警告,一些文件还在使用中,不能被删除!"));
}

}  // namespace
}  // namespace belmarin::test
