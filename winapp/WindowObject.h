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

}  // namespace belmarin::win
