// The statuses belmarin-cli exits with, for scripts and timers to test.
#pragma once

namespace belmarin::cli {

// Only what the user could have had deleted counts as kept (concernsUser()):
// other users' entries, mount points and what the system's rules keep never go.
inline constexpr int kExitDone = 0;         // done, and nothing was kept
inline constexpr int kExitKept = 1;         // done, but something was kept (in use, too young, the user's rules...)
inline constexpr int kExitUsage = 2;        // bad usage, unusable settings, or no usable temporary folder
inline constexpr int kExitUnjudged = 3;     // which entries are in use could not be told, so nothing was deleted
inline constexpr int kExitOutputFailed = 4;   // what was to be printed could not be written
inline constexpr int kExitInterrupted = 130;  // stopped by SIGINT (Ctrl-C), as shells report it
inline constexpr int kExitTerminated = 143;   // stopped by SIGTERM, as shells report it

}  // namespace belmarin::cli
