// The file list window, Form2: the files of the finder's latest list, shown
// modally over the main window.
#pragma once

#include "components/StringList.h"
#include "winapp/Modal.h"

#include <string_view>
#include <vector>

#include <windows.h>

namespace belmarin::win {

class FileListWindow : public ModalWindow {
public:
    // Made once, hidden, owned by `owner`.
    FileListWindow(HINSTANCE instance, HWND owner);

    // Replaces the list's items with `paths`, in their order, each followed
    // by its reason in `reasons` (as many, or none).
    void setRows(const TStringList &paths, const std::vector<std::string_view> &reasons);
    // Returns when the window is closed by its button, Enter, Esc or its close box.
    void showModal() { runWithOk(); }

private:
    std::optional<LRESULT> handleOwn(UINT message, WPARAM wParam, LPARAM lParam) override;
    void createControls();
    // The panels keep to the top and the bottom; the list takes the rest.
    void placeControls();
    void scaleTo(UINT dpi) override;

    int widestItem_ = 0;  // in pixels at the current font, for the horizontal scroll bar
};

}  // namespace belmarin::win
