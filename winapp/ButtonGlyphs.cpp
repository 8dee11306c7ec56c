#include "winapp/ButtonGlyphs.h"

#include "course/WindowLayout.h"
#include "winapp/Dpi.h"
#include "winapp/SystemFunction.h"

#include <commctrl.h>

namespace belmarin::win {

namespace {

// Common Controls 6 has it; mingw-w64's import library does not.
using LoadIconWithScaleDownFunction = HRESULT(WINAPI *)(HINSTANCE, PCWSTR, int, int, HICON *);

// Each glyph's icon holds images for 100, 125, 150 and 200 %; between those
// the next larger one is shrunk, which keeps its detail, rather than a
// smaller one enlarged. Without that call, the image nearest in size is
// scaled.
UniqueIcon loadIcon(int resource, int size)
{
    static const auto scaleDown =
        systemFunction<LoadIconWithScaleDownFunction>(L"comctl32.dll", "LoadIconWithScaleDown");
    const HINSTANCE program = ::GetModuleHandleW(nullptr);
    HICON icon = nullptr;
    if (scaleDown && SUCCEEDED(scaleDown(program, MAKEINTRESOURCEW(resource), size, size, &icon)))
        return UniqueIcon(icon);
    return UniqueIcon(static_cast<HICON>(
        ::LoadImageW(program, MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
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
