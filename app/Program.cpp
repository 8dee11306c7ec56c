#include "app/Program.h"

#include "app/About.h"
#include "app/Unit2.h"

#include <QApplication>

#include <cstdlib>
#include <utility>

namespace belmarin {

int runProgram(OsServices &os, MessageBoxRunner runMessageBox)
{
    // The title is also the caption of the missing-folder message.
    QApplication::setApplicationName(QStringLiteral("Belmarin"));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.belmarin.Belmarin"));
    TForm1 Form1(os, std::move(runMessageBox));
    if (!Form1.startedUp())
        return EXIT_FAILURE;
    TAboutBox AboutBox;
    TForm2 Form2;
    Form1.setSecondaryWindows(&AboutBox, &Form2);
    Form1.show();
    return QApplication::exec();
}

}  // namespace belmarin
