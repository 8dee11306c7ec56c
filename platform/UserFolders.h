// Where the user's own folders are. The one place that asks the operating
// system: linux/UserFolders.cpp on Linux, win32/Win32UserFolders.cpp on Windows.
// Every text is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace belmarin {

// The value of an environment variable, or nothing when it is unset or empty.
std::optional<std::string> environmentValue(const char *name);

// The user's home folder under every name the system gives it ($HOME and the
// account's entry on POSIX, %USERPROFILE% and the shell's profile folder on
// Windows); may be empty.
std::vector<std::string> homeFolders();

// The folder that holds per-user settings: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config; on Windows %APPDATA% when it is an absolute
// path, else the shell's roaming application data folder. Empty when unknown.
std::string userConfigFolder();

}  // namespace belmarin
