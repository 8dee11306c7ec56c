// The file list window, Form2: the files of the finder's latest list, shown
// modally over the main window.
#pragma once

#include "components/StringList.h"
#include "winapp/ControlLayout.h"

#include <windows.h>

namespace belmarin::win {

class FileListWindow {
public:
    // Made once, hidden, owned by `owner`.
    FileListWindow(HINSTANCE instance, HWND owner);
    ~FileListWindow();
    FileListWindow(const FileListWindow &) = delete;
    FileListWindow &operator=(const FileListWindow &) = delete;

    // Replaces the list's items with a copy of `paths`, in their order.
    void setPaths(const TStringList &paths);
    // Returns when the window is closed by its button, Enter, Esc or its close box.
    void showModal();

    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    // The panels keep to the top and the bottom; the list takes the rest.
    void placeControls();
    void scaleTo(UINT dpi);

    HWND owner_;
    HWND window_ = nullptr;
    ControlLayout layout_{nullptr};
    int widestItem_ = 0;  // in pixels at the current font, for the horizontal scroll bar
};

}  // namespace belmarin::win
