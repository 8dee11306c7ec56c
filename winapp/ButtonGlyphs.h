// The pictures on the buttons: a normal one, and one of its own while the
// button is disabled where there is one. Common Controls 6 draws them beside
// the text.
#pragma once

#include "winapp/Gdi.h"

#include <windows.h>

#include <map>

namespace belmarin::win {

class ButtonGlyphs {
public:
    // Gives `button` the icon resources `normal` and `disabled` (0: the
    // normal one throughout) at the size for `dpi`.
    void set(HWND button, int normal, int disabled, UINT dpi);

private:
    std::map<HWND, UniqueImageList> lists_;  // kept while the buttons show them
};

}  // namespace belmarin::win
