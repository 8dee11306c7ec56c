// The About box: the program's name and version, and the makers' lines.
#pragma once

#include "winapp/ControlLayout.h"
#include "winapp/Gdi.h"

#include <windows.h>

namespace belmarin::win {

class AboutBox {
public:
    // Made once, hidden, owned by `owner`.
    AboutBox(HINSTANCE instance, HWND owner);
    ~AboutBox();
    AboutBox(const AboutBox &) = delete;
    AboutBox &operator=(const AboutBox &) = delete;

    // Centred on the screen; returns when closed by OK, Enter or the close box.
    void showModal();

    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void scaleTo(UINT dpi);
    // Names README.md only when it is there beside the program, on one line
    // as wide as its text.
    void showDocumentationLine();
    void fitDocumentationLine();

    HWND owner_;
    HWND window_ = nullptr;
    ControlLayout layout_{nullptr};
    UniqueBitmap logo_;
};

}  // namespace belmarin::win
