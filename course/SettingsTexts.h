// The settings file's problems as the windows say them, in Chinese, as UTF-8.
// The command line says them in English (SettingsProblem::text).
#pragma once

#include "cleaner/Settings.h"

#include <string>

namespace belmarin::text {

// One line: where, the line as written, and what is wrong with it.
std::string settingsProblem(const std::string &path, const SettingsProblem &problem);

// The message box text: a heading, then one line for each problem, each
// after a line feed.
std::string settingsProblems(const LoadedSettings &loaded);

}  // namespace belmarin::text
