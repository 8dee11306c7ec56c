// What the program's windows share in look: the fonts, at a monitor's dpi, in
// the sizes of course/WindowLayout.h.
#pragma once

#include "winapp/Gdi.h"

#include <windows.h>

namespace belmarin::win {

enum class FontKind {
    dialog,      // Tahoma at the dialog size: every control unless it says otherwise
    title,       // the main window's title: Tahoma, bold
    aboutTitle,  // the program's name in the About box: Arial, bold
};

// The three fonts at one dpi.
class WindowFonts {
public:
    void make(UINT dpi);
    HFONT get(FontKind kind) const;

private:
    UniqueFont dialog_;
    UniqueFont title_;
    UniqueFont aboutTitle_;
};

inline constexpr COLORREF kTitleShadow = RGB(0x80, 0x80, 0x80);
inline constexpr COLORREF kTitleYellow = RGB(0xff, 0xff, 0x00);
inline constexpr COLORREF kBlueText = RGB(0x00, 0x00, 0xff);

}  // namespace belmarin::win
