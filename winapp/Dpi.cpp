/*
 * Wraps the per-monitor dpi calls of user32, each looked up once at run time, with fallbacks to
 * the screen's dpi and to the dpi-unaware frame calculation. It also places windows on their
 * monitor's work area.
 */
#include "winapp/Dpi.h"

#include "winapp/SystemFunction.h"

namespace belmarin::win {

namespace {

// Both calls came with Windows 10 1607; on older systems the screen's dpi
// stands for every monitor's.
template <typename Function>
Function user32Function(const char *name)
{
    return systemFunction<Function>(L"user32.dll", name);
}

using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

UINT dpiOf(HWND window)
{
    static const auto getDpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        // GetDpiForWindow returns 0 for an invalid window, which falls through to the screen's
        // dpi.
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    // A non-positive reading gives the 96-dpi design value.
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi)
{
    static const auto adjustForDpi = user32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    // Without the dpi-aware call the frame is sized for the system dpi, not `dpi`.
    if (adjustForDpi)
        adjustForDpi(&rect, style, FALSE, exStyle, dpi);
    else
        ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

RECT workAreaOf(HWND window)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A window on no monitor counts as on the primary one; if even that query fails, the system's
    // work area is used.
    if (::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info))
        return info.rcWork;
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

void centreOnScreen(HWND window, SIZE size)
{
    const RECT area = workAreaOf(window);
    // E.g. an area 1920 wide from 0 and a window 800 wide gives left 560.
    const int left = area.left + (area.right - area.left - size.cx) / 2;
    const int top = area.top + (area.bottom - area.top - size.cy) / 2;
    ::SetWindowPos(window, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void moveToSuggested(HWND window, LPARAM lParam)
{
    const auto *suggested = reinterpret_cast<const RECT *>(lParam);
    ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace belmarin::win
