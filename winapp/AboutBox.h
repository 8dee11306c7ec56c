// The About box: the program's name and version, and the makers' lines.
#pragma once

#include "winapp/Gdi.h"
#include "winapp/Modal.h"

#include <windows.h>

namespace belmarin::win {

class AboutBox : public ModalWindow {
public:
    // Made once, hidden, owned by `owner`.
    AboutBox(HINSTANCE instance, HWND owner);

    // Centred on the screen; returns when closed by OK, Enter or the close box.
    void showModal();

private:
    std::optional<LRESULT> handleOwn(UINT message, WPARAM wParam, LPARAM lParam) override;
    void createControls();
    void scaleTo(UINT dpi) override;
    // Names README.md only when it is there beside the program, on one line
    // as wide as its text.
    void showDocumentationLine();
    void fitDocumentationLine();

    UniqueBitmap logo_;
};

}  // namespace belmarin::win
