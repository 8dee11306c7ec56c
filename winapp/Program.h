// The window program from its start to its end.
#pragma once

#include "cleaner/TempCleaner.h"

#include <windows.h>

namespace belmarin::win {

// Looks for the temporary folder; when there is none, beeps, shows the
// missing-folder message and returns a failure once it is closed, no window
// ever shown. Otherwise shows the main window and returns when it is closed.
int runProgram(HINSTANCE instance, OsServices &os);

}  // namespace belmarin::win
