// The banner and the logo, each drawn for 100, 125, 150 and 200 % and kept
// as one bitmap resource per scale, so that a window shows them sharp at its
// monitor's dpi instead of stretching the 96-dpi one.
#pragma once

#include "winapp/Gdi.h"

#include <windows.h>

namespace belmarin::win {

enum class Picture {
    banner,  // the main window's side banner
    logo,    // the About box's logo
};

// `picture` at its designed size scaled to `dpi`: the drawing for the
// nearest scale at or above the dpi's, shrunk with halftone averaging where
// the sizes differ (never enlarged, unless the dpi is beyond the largest).
// Empty if the resource cannot be loaded.
UniqueBitmap loadPicture(Picture picture, UINT dpi);

// Shows `bitmap` in the static control `control` and then keeps it in
// `owner`: the control must not be left holding a deleted bitmap.
void showPicture(HWND control, UniqueBitmap bitmap, UniqueBitmap &owner);

}  // namespace belmarin::win
