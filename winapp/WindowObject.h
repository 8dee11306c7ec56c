// Finding the object behind a window from its window procedure.
#pragma once

#include <windows.h>

namespace belmarin::win {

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

// A window procedure's whole work: the object's `handle` answers each
// message once its window is made; before that, the default procedure does.
template <typename Window>
LRESULT forwardToObject(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        LRESULT (Window::*handle)(UINT, WPARAM, LPARAM))
{
    Window *self = windowObject<Window>(window, message, lParam);
    if (!self || !self->window())
        return ::DefWindowProcW(window, message, wParam, lParam);
    return (self->*handle)(message, wParam, lParam);
}

}  // namespace belmarin::win
