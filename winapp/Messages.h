// The main window's own messages and timers.
#pragma once

#include <windows.h>

namespace belmarin::win {

// Calls the course queued from its worker are due; posted from that thread.
inline constexpr UINT kRunPosted = WM_APP + 1;
// Shows the settings file's problems once the window is up.
inline constexpr UINT kShowSettingsProblems = WM_APP + 2;

inline constexpr UINT_PTR kProgressTimer = 1;
inline constexpr UINT_PTR kPauseTimer = 2;

}  // namespace belmarin::win
