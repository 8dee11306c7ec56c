// A panel: a plain child window that fills itself with one system colour,
// may draw a bevel along its edge, and gives the labels on it its colour.
#pragma once

#include <windows.h>

namespace belmarin::win {

inline constexpr const wchar_t *kPanelClass = L"BelmarinPanel";

struct PanelLook {
    UINT edge = 0;                  // DrawEdge's BDR_ flags; 0 for none
    int fillColour = COLOR_WINDOW;  // a GetSysColor index
};

// Registers the panel class once per process.
void registerPanelClass(HINSTANCE instance);

// Sets the look of a panel made with kPanelClass.
void setPanelLook(HWND panel, PanelLook look);

}  // namespace belmarin::win
