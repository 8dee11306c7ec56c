// A window's controls, made from a table of their places on a 96-dpi screen
// (course/WindowLayout.h) and moved to the same places at the monitor's dpi
// whenever it changes.
#pragma once

#include "course/WindowLayout.h"
#include "winapp/Look.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace belmarin::win {

using layout::Box;

struct ControlPlan {
    int id = 0;              // the control's identifier, named after the control
    int parentId = 0;        // the panel it lies on; 0 for the window itself
    const wchar_t *className = L"Static";
    std::string_view text;   // in UTF-8
    DWORD style = 0;         // besides WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS
    DWORD exStyle = 0;
    Box designed;            // within the parent, at 96 dpi
    FontKind font = FontKind::dialog;
    bool sizesToText = false;  // a label: as wide and high as its text
};

class ControlLayout {
public:
    explicit ControlLayout(HWND window) : window_(window) {}

    // Makes the control; the panel it names must be made before it.
    HWND add(const ControlPlan &plan);
    HWND get(int id) const;

    // Makes the fonts for `dpi`, gives every control its own and moves all
    // of them to their places.
    void scaleTo(UINT dpi);
    UINT dpi() const { return dpi_; }
    HFONT font(FontKind kind) const { return fonts_.get(kind); }
    int scaled(int designed) const;

    // Replaces a control's text; a label takes the size of its new text.
    void setText(int id, std::wstring_view text);

private:
    struct Control {
        HWND window = nullptr;
        ControlPlan plan;
    };

    const Control *find(int id) const;
    void place(const Control &control) const;

    HWND window_;
    UINT dpi_ = 96;
    WindowFonts fonts_;
    std::vector<Control> controls_;
};

// The text of a control, as GetWindowTextW reads it.
std::wstring windowText(HWND window);

}  // namespace belmarin::win
