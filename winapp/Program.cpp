/*
 * Runs the program from start to end: it sets up the common controls, checks for the temporary
 * folder and applies the settings. Only then does it create, show and loop the main window, whose
 * run() result becomes the exit code.
 */
#include "winapp/Program.h"

#include "course/CommandTexts.h"
#include "course/WindowTexts.h"
#include "platform/win32/Win32Text.h"
#include "winapp/MainWindow.h"

#include <commctrl.h>

#include <cstdlib>

namespace belmarin::win {

int runProgram(HINSTANCE instance, OsServices &os)
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);

    MainWindow form1(os);
    if (!form1.locateTempDir()) {
        ::MessageBeep(MB_ICONINFORMATION);
        const std::wstring message = toWide(text::missingTempDir());
        ::MessageBoxW(nullptr, message.c_str(), toWide(text::programName).c_str(), MB_OK);
        return EXIT_FAILURE;
    }
    // Settings are applied before create(), so any problem text already exists when show() posts
    // the request to display it.
    form1.applySettings(loadSettings());
    // A failed create() ends the program with a failure code, without a message.
    if (!form1.create(instance))
        return EXIT_FAILURE;
    form1.show();
    return form1.run();
}

}  // namespace belmarin::win
