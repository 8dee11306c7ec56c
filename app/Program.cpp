#include "app/Program.h"

#include "app/About.h"
#include "app/Unit2.h"
#include "app/WindowLook.h"
#include "cleaner/Settings.h"
#include "course/CommandTexts.h"
#include "course/SettingsTexts.h"
#include "course/WindowTexts.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace belmarin {

namespace {

// Applies the settings file to Clean. When a line cannot be used, Clean does
// not run, and once the window is up a message box names the lines.
void applySettings(TForm1 &form, const MessageBoxRunner &runMessageBox)
{
    const LoadedSettings loaded = loadSettings();
    form.cleaner().setRules(cleanRulesFrom(loaded.settings, form.cleaner().rules()));
    if (loaded.problems.empty())
        return;
    form.refuseClean(qtText(text::cleanRefused));
    const QString problems = QString::fromStdString(text::settingsProblems(loaded));
    QTimer::singleShot(0, &form, [&form, runMessageBox, problems] {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), problems, QMessageBox::Ok, &form);
        box.setTextFormat(Qt::PlainText);
        box.button(QMessageBox::Ok)->setText(qtText(text::ok));
        if (runMessageBox)
            runMessageBox(box);
        else
            box.exec();
    });
}

}  // namespace

int runProgram(OsServices &os, MessageBoxRunner runMessageBox, CourseClock *clock)
{
    // The title is also the caption of the missing-folder message.
    QApplication::setApplicationName(qtText(text::programName));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.belmarin.Belmarin"));
    TForm1 Form1(os, runMessageBox, clock);
    if (!Form1.startedUp())
        return EXIT_FAILURE;
    applySettings(Form1, runMessageBox);
    TAboutBox AboutBox;
    TForm2 Form2;
    Form1.setSecondaryWindows(&AboutBox, &Form2);
    Form1.show();
    return QApplication::exec();
}

}  // namespace belmarin
