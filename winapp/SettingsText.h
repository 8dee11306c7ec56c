// The settings file's problems as the window says them, in Chinese.
#pragma once

#include "cleaner/Settings.h"

#include <string>

namespace belmarin::win {

// The message box text: a heading, then one line for each problem.
std::wstring settingsProblemsText(const LoadedSettings &loaded);

}  // namespace belmarin::win
