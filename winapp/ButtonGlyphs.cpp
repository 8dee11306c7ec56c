#include "winapp/ButtonGlyphs.h"

#include "course/WindowLayout.h"
#include "winapp/Dpi.h"

#include <commctrl.h>

namespace belmarin::win {

namespace {

UniqueIcon loadIcon(int resource, int size)
{
    return UniqueIcon(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource),
                                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

// A button's image list holds one picture for each of its six states, in
// this order: normal, hot, pressed, disabled, defaulted, stylus hot.
constexpr int kStates = 6;
constexpr int kDisabledState = 3;

}  // namespace

void ButtonGlyphs::set(HWND button, int normal, int disabled, UINT dpi)
{
    const int size = scaled(layout::form1::glyphSize, dpi);
    UniqueImageList list(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 6, 0));
    const UniqueIcon normalIcon = loadIcon(normal, size);
    const UniqueIcon disabledIcon = loadIcon(disabled ? disabled : normal, size);
    for (int state = 0; state < kStates; ++state)
        ::ImageList_AddIcon(list.get(), state == kDisabledState ? disabledIcon.get() : normalIcon.get());
    BUTTON_IMAGELIST glyphs{};
    glyphs.himl = list.get();
    glyphs.margin = {scaled(2, dpi), 0, 0, 0};
    glyphs.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    ::SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&glyphs));
    // The list it showed until now may go only once it shows the new one.
    lists_[button] = std::move(list);
}

}  // namespace belmarin::win
