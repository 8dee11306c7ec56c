#include "app/Program.h"

#include "app/About.h"
#include "app/SettingsText.h"
#include "app/Unit2.h"
#include "cleaner/Settings.h"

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
    CleanRules rules = form.cleaner().rules();
    rules.minimumAge = loaded.settings.minimumAge.value_or(std::chrono::seconds{0});
    rules.keep = loaded.settings.keep;
    form.cleaner().setRules(std::move(rules));
    if (loaded.problems.empty())
        return;
    form.refuseClean(cleanRefusedText());
    QTimer::singleShot(0, &form, [&form, runMessageBox, text = settingsProblemsText(loaded)] {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok, &form);
        box.setTextFormat(Qt::PlainText);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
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
    QApplication::setApplicationName(QStringLiteral("Belmarin"));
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
