// The user's settings, shared by the window and the command line: one small
// INI file at <config folder>/belmarin/belmarin.conf.
//
//   # comment             ; comment too
//   MinimumAge=7d         0, or a whole number with s, m, h, d or w
//   Keep=*.lock           one pattern a line; every Keep= line adds one
//   Keep=build/**
//
// A value that cannot be used is reported and ignored as a whole; the rest of
// the file still applies. No file means the defaults: age 0, no patterns.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

struct UserSettings {
    // Files changed or read more recently than this are kept.
    std::chrono::seconds minimumAge{0};
    // Patterns relative to the temporary folder; see KeepPatterns.h.
    std::vector<std::string> keep;
};

struct LoadedSettings {
    std::string path;                   // the file read, or that would have been
    UserSettings settings;              // what applies
    std::vector<std::string> problems;  // one line each: "<path>:<line>: <what>"
};

// "0", or a whole number followed by s, m, h, d or w ("30m", "12h", "7d",
// "2w"); nothing for anything else, including ages beyond a hundred years.
std::optional<std::chrono::seconds> parseAge(std::string_view text);

// Reads settings from `text`; `origin` names it in the problems.
LoadedSettings parseSettings(std::string_view text, const std::string &origin);

// Where the settings file is looked for; empty when no config folder is known.
std::string settingsFilePath();

// Reads the settings file; a missing file gives the defaults, silently.
LoadedSettings loadSettings(const std::string &path = settingsFilePath());

}  // namespace belmarin
