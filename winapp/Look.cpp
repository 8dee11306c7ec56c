#include "winapp/Look.h"

#include "course/WindowLayout.h"
#include "winapp/Dpi.h"

namespace belmarin::win {

namespace {

// A negative height asks for the character height without the leading, as
// the windows were designed. Chinese glyphs come from the font the system
// links to the face (Tahoma has none).
HFONT makeFont(const wchar_t *face, int designedHeight, bool bold, UINT dpi)
{
    return ::CreateFontW(-scaled(designedHeight, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, face);
}

}  // namespace

void WindowFonts::make(UINT dpi)
{
    dialog_.reset(makeFont(L"Tahoma", layout::kDialogFontPixels, false, dpi));
    title_.reset(makeFont(L"Tahoma", layout::kTitleFontPixels, true, dpi));
    aboutTitle_.reset(makeFont(L"Arial", layout::kAboutTitleFontPixels, true, dpi));
}

HFONT WindowFonts::get(FontKind kind) const
{
    switch (kind) {
    case FontKind::title:
        return title_.get();
    case FontKind::aboutTitle:
        return aboutTitle_.get();
    case FontKind::dialog:
        break;
    }
    return dialog_.get();
}

}  // namespace belmarin::win
