/*
 * Runs owned windows modally with a private message loop. runModal disables the owner, pumps
 * messages with dialog-key handling until the dialog is hidden, then enables and activates the
 * owner again. ModalWindow creates its window once, with a dialog class registered per process.
 * Its handler answers OK, Cancel and the close box by hiding the window, and that is what ends
 * runModal's loop. Subclasses place their controls in scaleTo and may answer their own messages
 * through handleOwn before the shared cases.
 */
#include "winapp/Modal.h"

#include "winapp/Dpi.h"
#include "winapp/WindowObject.h"

#include "platform/win32/Win32Text.h"

namespace belmarin::win {

void runModal(HWND dialog, HWND owner)
{
    ::EnableWindow(owner, FALSE);
    ::ShowWindow(dialog, SW_SHOW);
    ::SetForegroundWindow(dialog);
    MSG message;
    // The loop's normal end is the dialog being hidden, which ModalWindow::handle does on a
    // dismissing message.
    while (::IsWindowVisible(dialog)) {
        // GetMessageW returns -1 on an error and 0 when it takes WM_QUIT; both stop this loop.
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: leave the quit for the main loop.
            if (got == 0)
                ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (::IsDialogMessageW(dialog, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // The owner first, so that it, not another program, becomes active.
    ::EnableWindow(owner, TRUE);
    ::ShowWindow(dialog, SW_HIDE);
    ::SetActiveWindow(owner);
}

void registerDialogClass(HINSTANCE instance, const wchar_t *name, WNDPROC procedure, int icon)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // A class already registered is kept, so each later window of the same name reuses it.
    if (::GetClassInfoExW(instance, name, &existing))
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = name;
    if (icon != 0) {
        // Shared icons belong to the system, which frees them with the program.
        const auto load = [&](int metric) {
            const int size = ::GetSystemMetrics(metric);
            return static_cast<HICON>(
                ::LoadImageW(instance, MAKEINTRESOURCEW(icon), IMAGE_ICON, size, size, LR_SHARED));
        };
        windowClass.hIcon = load(SM_CXICON);
        windowClass.hIconSm = load(SM_CXSMICON);
    }
    ::RegisterClassExW(&windowClass);
}

bool dismisses(UINT message, WPARAM wParam)
{
    // Through IsDialogMessageW, Enter arrives as WM_COMMAND with IDOK and Esc as WM_COMMAND with
    // IDCANCEL, so the keys and the buttons take the same path.
    return message == WM_CLOSE || (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL));
}

ModalWindow::ModalWindow(HINSTANCE instance, HWND owner, const Frame &frame) : owner_(owner)
{
    registerDialogClass(instance, frame.className, procedure, frame.icon);
    window_ = ::CreateWindowExW(frame.exStyle, frame.className, toWide(frame.caption).c_str(), frame.style,
                                frame.place.left, frame.place.top, frame.place.width, frame.place.height, owner,
                                nullptr, instance, this);
    // The layout is bound only after the window exists, since it needs the handle.
    layout_ = ControlLayout(window_);
}

ModalWindow::~ModalWindow()
{
    // An owned window is destroyed along with its owner, so the handle may already be gone here.
    if (::IsWindow(window_))
        ::DestroyWindow(window_);
}

void ModalWindow::runWithOk()
{
    ::SetFocus(layout_.get(IDOK));
    runModal(window_, owner_);
}

std::optional<LRESULT> ModalWindow::handleOwn(UINT, WPARAM, LPARAM) { return std::nullopt; }

LRESULT CALLBACK ModalWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return forwardToObject(window, message, wParam, lParam, &ModalWindow::handle);
}

LRESULT ModalWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Dismissal is checked before handleOwn, so a subclass cannot keep OK, Cancel or the close box
    // from hiding the window.
    if (dismisses(message, wParam)) {
        ::ShowWindow(window_, SW_HIDE);
        return 0;
    }
    if (const auto answered = handleOwn(message, wParam, lParam))
        return *answered;
    switch (message) {
    case WM_COMMAND:
        // Other commands are answered here and never reach the default procedure.
        return 0;
    case WM_DPICHANGED:
        scaleTo(HIWORD(wParam));
        moveToSuggested(window_, lParam);
        return 0;
    default:
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }
}

}  // namespace belmarin::win
