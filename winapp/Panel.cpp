/*
 * Implements a panel window whose look is stored in its GWLP_USERDATA. setPanelLook packs the fill
 * colour index and the edge flags into that value, and the procedure unpacks them to erase, to
 * draw the edge and to colour static children. Commands and owner-draw messages from children are
 * sent on to the parent. As a result, buttons placed on a panel still reach the main window's
 * handler.
 */
#include "winapp/Panel.h"

namespace belmarin::win {

namespace {

PanelLook lookOf(HWND panel)
{
    const auto packed = static_cast<unsigned long long>(::GetWindowLongPtrW(panel, GWLP_USERDATA));
    // Nothing set yet: the window colour, no edge.
    if (packed == 0)
        return {};
    // The edge is in the low 16 bits and the colour index above them; for example, COLOR_BTNFACE
    // (15) with no edge packs to 0xF0000 and reads back as edge 0, colour 15.
    return {static_cast<UINT>(packed & 0xffffU), static_cast<int>((packed >> 16) & 0xffffU)};
}

LRESULT CALLBACK panelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT area;
        ::GetClientRect(panel, &area);
        ::FillRect(reinterpret_cast<HDC>(wParam), &area, ::GetSysColorBrush(lookOf(panel).fillColour));
        // Returning nonzero marks the background as erased, so the default erase does not paint
        // over the fill.
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(panel, &paint);
        if (const UINT edge = lookOf(panel).edge) {
            RECT area;
            ::GetClientRect(panel, &area);
            ::DrawEdge(dc, &area, edge, BF_RECT);
        }
        ::EndPaint(panel, &paint);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        // Labels take the panel's colour; a read-only edit box keeps the
        // face colour it was given, so that it reads as a copyable label.
        const auto dc = reinterpret_cast<HDC>(wParam);
        wchar_t className[16] = {};
        ::GetClassNameW(reinterpret_cast<HWND>(lParam), className, 16);
        // The 16-character buffer holds "Edit" with room to spare; longer class names are cut
        // short and so never compare equal to it.
        const int colour = ::lstrcmpiW(className, L"Edit") == 0 ? COLOR_BTNFACE : lookOf(panel).fillColour;
        // The window that owns the panel chooses the text colour.
        ::SendMessageW(::GetAncestor(panel, GA_ROOT), message, wParam, lParam);
        ::SetBkColor(dc, ::GetSysColor(colour));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(colour));
    }
    case WM_COMMAND:
    case WM_DRAWITEM:
        // Notifications go to the direct parent, so a panel nested in another panel passes them up
        // one level at a time.
        return ::SendMessageW(::GetParent(panel), message, wParam, lParam);
    default:
        return ::DefWindowProcW(panel, message, wParam, lParam);
    }
}

}  // namespace

void registerPanelClass(HINSTANCE instance)
{
    WNDCLASSEXW panelClass{};
    panelClass.cbSize = sizeof panelClass;
    panelClass.lpfnWndProc = panelProcedure;
    panelClass.hInstance = instance;
    panelClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    panelClass.lpszClassName = kPanelClass;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // The class is registered once; later calls find it and return without registering.
    if (!::GetClassInfoExW(instance, kPanelClass, &existing))
        ::RegisterClassExW(&panelClass);
}

void setPanelLook(HWND panel, PanelLook look)
{
    const auto packed = (static_cast<unsigned long long>(look.fillColour) << 16) | (look.edge & 0xffffU);
    ::SetWindowLongPtrW(panel, GWLP_USERDATA, static_cast<LONG_PTR>(packed));
    ::InvalidateRect(panel, nullptr, TRUE);
}

}  // namespace belmarin::win
