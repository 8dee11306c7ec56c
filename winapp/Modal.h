// Showing a window modally: its owner takes no input until it is closed.
#pragma once

#include <windows.h>

namespace belmarin::win {

// Shows `dialog` and handles messages, with the dialog keys (Enter, Esc, Tab),
// until it is hidden; then gives the owner its input back.
void runModal(HWND dialog, HWND owner);

// Registers a window class for a dialog-like window once per process.
void registerDialogClass(HINSTANCE instance, const wchar_t *name, WNDPROC procedure);

// Stores `self` with the window at WM_NCCREATE and finds it again for each
// message; null before that.
template <typename Window>
Window *windowObject(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto *creation = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    return reinterpret_cast<Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace belmarin::win
