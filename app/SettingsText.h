// The settings file's problems as the window says them, in Chinese.
#pragma once

#include "cleaner/Settings.h"

#include <QString>

namespace belmarin {

// One line: where, the line as written, and what is wrong with it.
QString settingsProblemText(const std::string &path, const SettingsProblem &problem);

// The message box text: a heading, then one line for each problem.
QString settingsProblemsText(const LoadedSettings &loaded);

// What Clean shows instead of running while the settings cannot be used.
QString cleanRefusedText();

}  // namespace belmarin
