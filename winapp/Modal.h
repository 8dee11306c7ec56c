// Showing a window modally: its owner takes no input until it is closed.
#pragma once

#include "winapp/ControlLayout.h"

#include <windows.h>

#include <optional>
#include <string>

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

// What the file list and the About box share: a window made once and kept
// hidden, owned by the main window, shown modally with its OK button
// focused, hidden again by that button, Enter, Esc or its close box, and
// scaled again when it moves to a monitor of another dpi.
class ModalWindow {
public:
    ModalWindow(const ModalWindow &) = delete;
    ModalWindow &operator=(const ModalWindow &) = delete;

    HWND window() const { return window_; }

protected:
    struct Frame {
        const wchar_t *className;
        std::string caption;  // in UTF-8
        DWORD style;
        DWORD exStyle;
        Box place;     // the outer place, in pixels
        int icon = 0;  // the class's icon, a resource id; 0 for none
    };

    ModalWindow(HINSTANCE instance, HWND owner, const Frame &frame);
    virtual ~ModalWindow();

    // Shows the window with OK focused; returns once it is hidden again.
    void runWithOk();
    // Places the controls for `dpi`.
    virtual void scaleTo(UINT dpi) = 0;
    // The window's own messages; nothing lets the default procedure answer.
    virtual std::optional<LRESULT> handleOwn(UINT message, WPARAM wParam, LPARAM lParam);

    HWND owner_;
    HWND window_ = nullptr;
    ControlLayout layout_{nullptr};

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace belmarin::win
