// Showing a window modally: its owner takes no input until it is closed.
#pragma once

#include <windows.h>

namespace belmarin::win {

// Shows `dialog` and handles messages, with the dialog keys (Enter, Esc, Tab),
// until it is hidden; then gives the owner its input back.
void runModal(HWND dialog, HWND owner);

// True when `message` dismisses a modal window: its OK or Cancel command (the
// button, Enter or Esc) or its close box. Hiding the window ends runModal().
bool dismisses(UINT message, WPARAM wParam);

// Registers a window class for a dialog-like window once per process, with
// `icon` (a resource id; 0 for none) as its program icon.
void registerDialogClass(HINSTANCE instance, const wchar_t *name, WNDPROC procedure, int icon = 0);

}  // namespace belmarin::win
