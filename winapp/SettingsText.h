// The settings file's problems as the window says them, in Chinese.
#pragma once

#include "cleaner/Settings.h"

#include <string>

namespace belmarin::win {

// The message box text: a heading, then one line for each problem.
std::wstring settingsProblemsText(const LoadedSettings &loaded);

// What Clean shows instead of running while the settings cannot be used.
std::wstring cleanRefusedText();

}  // namespace belmarin::win
