/*
 * Loads the banner or logo bitmap for a dpi by picking the smallest pre-drawn resource at least as
 * large as needed. When that bitmap's pixel size differs from the design size scaled to the dpi,
 * it returns a halftone-stretched copy instead. showPicture gives the bitmap to a static control
 * and moves it into the caller's holder, which releases the previous one.
 */
#include "winapp/ScaledPicture.h"

#include "course/WindowLayout.h"
#include "winapp/Dpi.h"
#include "winapp/ResourceIds.h"

#include <span>

namespace belmarin::win {

namespace {

struct Drawing {
    int percent;
    int resource;
};

constexpr Drawing kBanners[] = {
    {100, BELMARIN_BANNER}, {125, BELMARIN_BANNER_125}, {150, BELMARIN_BANNER_150}, {200, BELMARIN_BANNER_200}};
constexpr Drawing kLogos[] = {
    {100, BELMARIN_LOGO}, {125, BELMARIN_LOGO_125}, {150, BELMARIN_LOGO_150}, {200, BELMARIN_LOGO_200}};

struct PictureKind {
    // Each table must stay ordered by percent, since resourceFor returns the first entry that is
    // large enough.
    std::span<const Drawing> drawings;  // from the smallest scale up
    layout::Size designed;
};

PictureKind kindOf(Picture picture)
{
    if (picture == Picture::banner)
        return {kBanners, {layout::form1::Image1.width, layout::form1::Image1.height}};
    return {kLogos, {layout::about::ProgramIcon.width, layout::about::ProgramIcon.height}};
}

// The smallest drawing at least as large as the dpi asks for: shrinking
// keeps its detail, enlarging would blur it.
int resourceFor(std::span<const Drawing> drawings, UINT dpi)
{
    for (const Drawing &drawing : drawings) {
        // The test is percent ≥ the dpi as a percentage of kDesignDpi, kept in integers; for a dpi
        // at 130 % of kDesignDpi, 125 fails and 150 is chosen.
        if (static_cast<unsigned>(drawing.percent) * kDesignDpi >= dpi * 100U)
            return drawing.resource;
    }
    // Above 200 % the largest drawing is taken, and loadPicture then stretches it to the wanted
    // size.
    return drawings.back().resource;
}

SIZE sizeOf(HBITMAP bitmap)
{
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

// A copy of `source` at `size`, each pixel the average of those it covers.
UniqueBitmap shrunk(HBITMAP source, SIZE from, SIZE size)
{
    const HDC screen = ::GetDC(nullptr);
    UniqueBitmap result(::CreateCompatibleBitmap(screen, size.cx, size.cy));
    const UniqueDc sourceDc(::CreateCompatibleDC(screen));
    const UniqueDc targetDc(::CreateCompatibleDC(screen));
    ::ReleaseDC(nullptr, screen);
    // Any failed GDI object gives an empty bitmap, which loadPicture returns as it is.
    if (!result || !sourceDc || !targetDc)
        return {};
    const Selection reading(sourceDc.get(), source);
    const Selection writing(targetDc.get(), result.get());
    ::SetStretchBltMode(targetDc.get(), HALFTONE);
    ::SetBrushOrgEx(targetDc.get(), 0, 0, nullptr);  // as HALFTONE asks after setting it
    ::StretchBlt(targetDc.get(), 0, 0, size.cx, size.cy, sourceDc.get(), 0, 0, from.cx, from.cy, SRCCOPY);
    return result;
}

}  // namespace

UniqueBitmap loadPicture(Picture picture, UINT dpi)
{
    const PictureKind kind = kindOf(picture);
    UniqueBitmap drawn(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                         MAKEINTRESOURCEW(resourceFor(kind.drawings, dpi)),
                                                         IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!drawn)
        return drawn;
    const SIZE wanted{scaled(kind.designed.width, dpi), scaled(kind.designed.height, dpi)};
    const SIZE size = sizeOf(drawn.get());
    // A drawing that already has the wanted size is used directly, with no copy.
    if (size.cx == wanted.cx && size.cy == wanted.cy)
        return drawn;
    return shrunk(drawn.get(), size, wanted);
}

void showPicture(HWND control, UniqueBitmap bitmap, UniqueBitmap &owner)
{
    ::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
    // The holder takes the new bitmap only after the control has switched to it, so the bitmap it
    // releases is no longer the one displayed.
    owner = std::move(bitmap);
}

}  // namespace belmarin::win
