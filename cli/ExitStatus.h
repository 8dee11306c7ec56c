// The statuses belmarin-cli exits with, for scripts and timers to test.
#pragma once

namespace belmarin::cli {

inline constexpr int kExitDone = 0;         // done, and nothing was kept
inline constexpr int kExitKept = 1;         // done, but something was kept or use could not be told
inline constexpr int kExitUsage = 2;        // bad usage, or no usable temporary folder
inline constexpr int kExitInterrupted = 130;  // stopped by Ctrl-C or SIGTERM, as shells report SIGINT

}  // namespace belmarin::cli
