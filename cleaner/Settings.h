// The user's settings, shared by the window and the command line: one small
// INI file at <config folder>/belmarin/belmarin.conf.
//
//   # comment             ; comment too
//   MinimumAge=7d         a time span: 90min, 12h, 1d12h, 1.5d; a bare number is seconds
//   Keep=*.lock  # why    one pattern a line; every Keep= line adds one
//   Keep=build#1/**       ('#' or ';' starts a comment only after white space)
//   Keep="notes #1.txt"   quotes around the whole value are taken off
//   Whole=build-*         a folder directly below goes entirely or not at all; one a line
//   MaxSize=2G            a size (1024-based units) or a share: 25%
//   MaxSizeMinimumAge=1h  no file younger than this goes for MaxSize
//
// Every key's value is read the same way: a '#' or ';' after white space
// starts a comment, the white space before it is dropped, and one pair of
// matching quotes around all the rest is taken off; within them '#', ';' and
// spaces are the value's own. A quote at either end that does not pair up is
// a problem, never guessed at.
//
// A line that cannot be used is reported; Clean then does not run, since it
// would not do what the user wrote. Only a missing file means the defaults: a
// symbolic link on the way to it whose target is gone is a problem.
#pragma once

#include "cleaner/Reports.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

struct UserSettings {
    // Files changed or read more recently than this are kept; none when the
    // file sets no MinimumAge.
    std::optional<std::chrono::seconds> minimumAge;
    // Patterns relative to the temporary folder; see KeepPatterns.h.
    std::vector<std::string> keep;
    // Names of folders directly below the temporary folder kept whole; see WholeFolders.h.
    std::vector<std::string> whole;
    // How large the temporary folder may stay; none when the file sets no MaxSize.
    std::optional<SizeLimit> maxSize;
    // The age below which no file goes for MaxSize; none when unset.
    std::optional<std::chrono::seconds> maxSizeMinimumAge;
};

// Why a line, or the file as a whole, cannot be used.
enum class SettingsProblemKind {
    unreadable,      // the file is there but cannot be read (no permission, a folder)
    notKeyValue,     // a line with no '='
    badAge,          // MinimumAge= or MaxSizeMinimumAge= is not a time span
    badPattern,      // Keep= or Whole= is not a usable pattern
    unknownKey,      // a key other than MinimumAge, Keep, Whole, MaxSize and MaxSizeMinimumAge
    unmatchedQuote,  // a quote at the start or end of a value has no partner
    danglingLink,    // the file, or a folder on the way, is a link whose target is missing
    badSize,         // MaxSize= is not a size or a share
};

struct SettingsProblem {
    SettingsProblemKind kind = SettingsProblemKind::unreadable;
    std::size_t line = 0;  // 1 for the first line; 0 for the file as a whole
    std::string lineText;  // the line as written, trimmed
    std::string detail;    // what the system, the pattern or the quote check said, in English,
                           // or the missing link's target
    std::string text;      // "<path>:<line>: <line>: <what>", in English
};

struct LoadedSettings {
    std::string path;                       // the file read, or that would have been
    UserSettings settings;                  // what the usable lines say
    std::vector<SettingsProblem> problems;  // in the order met
};

// Ages as systemd writes time spans: one or more numbers, each with a unit
// (us, ms, s, min, h, d, w, M, y and their long names; "1d 12h", "1.5d"), or
// a bare number of seconds. Rounded up to whole seconds. Nothing for anything
// else, or for a span beyond what 64-bit microseconds hold.
std::optional<std::chrono::seconds> parseAge(std::string_view text);

// Why `text` is not an age, for a message after the quoted text: "is not an
// age (try 7d, 12h, 1d12h)" or "is too long an age". Empty when it is one.
std::string ageProblem(std::string_view text);

// Reads settings from `text`; `origin` names it in the problems.
LoadedSettings parseSettings(std::string_view text, const std::string &origin);

// Where the settings file is looked for; empty when no config folder is known.
std::string settingsFilePath();

// Reads the settings file, following links; a missing file gives the
// defaults, silently, while one that is there but cannot be read, or a link
// on the way whose target is missing, gives a problem.
LoadedSettings loadSettings(const std::string &path = settingsFilePath());

// The rules Clean runs under by the settings: `base` with the settings'
// minimum age, or `ageWhenUnset` where they set none, and with their keep
// and whole patterns, size limit and its minimum age in place of its own (no limit and
// an hour where they set none). The rest of `base` stays as it is.
CleanRules cleanRulesFrom(const UserSettings &settings, CleanRules base = {},
                          std::chrono::seconds ageWhenUnset = std::chrono::seconds{0});

}  // namespace belmarin
