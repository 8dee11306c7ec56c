// The windows are laid out in the pixels of a 96-dpi screen and scaled to the
// dots per inch of the monitor each window is on.
#pragma once

#include <windows.h>

namespace belmarin::win {

inline constexpr UINT kDesignDpi = 96;

// The monitor's dpi for `window`: GetDpiForWindow where the system has it
// (Windows 10 1607 and later), else the screen's.
UINT dpiOf(HWND window);

inline int scaled(int designed, UINT dpi) { return ::MulDiv(designed, static_cast<int>(dpi), kDesignDpi); }

// The outer size of a window whose client area is `width` x `height`
// (already scaled) at `dpi`.
SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

// The work area of the monitor `window` is on, for centring.
RECT workAreaOf(HWND window);

// Moves `window`, of outer size `size`, to the middle of its monitor's work area.
void centreOnScreen(HWND window, SIZE size);

// Puts `window` where WM_DPICHANGED's `lParam` suggests, at the size it suggests.
void moveToSuggested(HWND window, LPARAM lParam);

}  // namespace belmarin::win
