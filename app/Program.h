// The program's course from start to end, apart from creating the
// application object, so that tests can run it against their own services.
#pragma once

#include "app/Main.h"
#include "platform/OsServices.h"

namespace belmarin {

// Sets the application title, creates the main window, the About box and the
// file list window in that order, and runs the event loop until the main
// window closes. Returns the process's exit status: non-zero when there is no
// temporary folder, after the message has been shown through `runMessageBox`
// (empty: the box's own exec()). `clock`, when given, times the main
// window's live count and pause.
int runProgram(OsServices &os, MessageBoxRunner runMessageBox = {}, CourseClock *clock = nullptr);

}  // namespace belmarin
