// The windows' pictures at 100, 125, 150 and 200 %: each glyph and each of
// the banner and logo is shown at the size its place has at that dpi, from a
// drawing made at that size in the program's own resources, never enlarged
// from a smaller one.
#include "tests/windows/WindowFixture.h"

#include "course/WindowLayout.h"
#include "winapp/ButtonGlyphs.h"
#include "winapp/Dpi.h"
#include "winapp/ResourceIds.h"
#include "winapp/ScaledPicture.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

// The four dpis are 100, 125, 150 and 200 % of 96.
constexpr UINT kDpis[] = {96, 120, 144, 192};

// The header of a 32-bit bitmap of `width` x `height`, top row first.
BITMAPINFO topDownFormat(LONG width, LONG height)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    // A negative height asks GDI for a top-down layout, so the first row of the buffer is the
    // picture's top row.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

struct Pixels {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> argb;
};

// A bitmap's pixels as 32-bit values, top row first.
Pixels pixelsOf(HBITMAP bitmap)
{
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    // There is one 32-bit value per pixel. Both sides are widened before the multiply.
    Pixels pixels{info.bmWidth, info.bmHeight, std::vector<std::uint32_t>(static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight))};
    BITMAPINFO format = topDownFormat(info.bmWidth, info.bmHeight);
    // GetDIBits needs a device context to convert through. The screen's is borrowed for the call
    // and given back at once.
    const HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.argb.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

// The search carries the wanted size into the enumeration callback and carries the first matching
// pixels back out.
struct DrawingSearch {
    LONG width = 0;
    LONG height = 0;
    std::optional<Pixels> found;
};

BOOL CALLBACK matchDrawing(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR context)
{
    auto &search = *reinterpret_cast<DrawingSearch *>(context);
    const win::UniqueBitmap drawing(
        static_cast<HBITMAP>(::LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    Pixels pixels = pixelsOf(drawing.get());
    if (pixels.width == search.width && pixels.height == search.height)
        search.found = std::move(pixels);
    // Returning FALSE stops EnumResourceNamesW at the first bitmap of the wanted size. Until then,
    // each bitmap resource is loaded and read in turn.
    return !search.found;
}

// The pixels of the program's bitmap resource that is `width` x `height`,
// if it has one.
std::optional<Pixels> drawingOfSize(LONG width, LONG height)
{
    DrawingSearch search{width, height, std::nullopt};
    ::EnumResourceNamesW(::GetModuleHandleW(nullptr), RT_BITMAP, matchDrawing, reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

// A 32-bit bitmap of `size` x `size` on white, for drawing an icon into.
class Canvas {
public:
    explicit Canvas(int size) : dc_(::CreateCompatibleDC(nullptr))
    {
        const BITMAPINFO format = topDownFormat(size, size);
        void *bits = nullptr;
        // The bitmap is selected into the memory context so that drawing lands in it. It is filled
        // white first, so transparent parts look alike in both drawings compared.
        bitmap_.reset(::CreateDIBSection(dc_.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
        selection_.emplace(dc_.get(), bitmap_.get());
        const RECT all{0, 0, size, size};
        ::FillRect(dc_.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    HDC dc() const { return dc_.get(); }
    Pixels pixels()
    {
        selection_.reset();  // GetDIBits reads a bitmap no device context holds
        return pixelsOf(bitmap_.get());
    }

private:
    win::UniqueDc dc_;
    win::UniqueBitmap bitmap_;
    std::optional<win::Selection> selection_;
};

// The image of icon resource `resource` that Windows takes for `size`, read
// from the icon's own directory, and its width as stored.
struct StoredIcon {
    int width = 0;
    win::UniqueIcon icon;
};

// The group directory gives the id of the image Windows picks for `size`. A missing group or
// image, or an image that is not a bitmap, yields width 0, and the caller's width check then
// fails.
StoredIcon storedIcon(int resource, int size)
{
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC group = ::FindResourceW(module, MAKEINTRESOURCEW(resource), RT_GROUP_ICON);
    if (!group)
        return {};
    auto *directory = static_cast<BYTE *>(::LockResource(::LoadResource(module, group)));
    const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    const HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
    if (!image)
        return {};
    auto *bits = static_cast<BYTE *>(::LockResource(::LoadResource(module, image)));
    const auto *header = reinterpret_cast<const BITMAPINFOHEADER *>(bits);
    if (header->biSize != sizeof(BITMAPINFOHEADER))
        return {};  // a PNG image: the glyphs are stored as bitmaps
    // The stored width is returned apart from the icon. An icon made at `size` from a smaller
    // image would still draw at `size`, so only this width shows whether an image was drawn at
    // that size.
    return {header->biWidth, win::UniqueIcon(::CreateIconFromResourceEx(bits, ::SizeofResource(module, image), TRUE,
                                                                        0x00030000, size, size, LR_DEFAULTCOLOR))};
}

// The icon and the image list entry are both drawn onto the same white canvas, so their pixels can
// be compared one to one.
Pixels drawnIcon(HICON icon, int size)
{
    Canvas canvas(size);
    ::DrawIconEx(canvas.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    return canvas.pixels();
}

Pixels drawnListImage(HIMAGELIST list, int index, int size)
{
    Canvas canvas(size);
    ::ImageList_Draw(list, index, canvas.dc(), 0, 0, ILD_NORMAL);
    return canvas.pixels();
}

// The pixels whose colour differs by more than rounding: the image list keeps
// its pictures premultiplied, DrawIconEx does not, and so one level may go.
int pixelsApart(const Pixels &a, const Pixels &b)
{
    // Pictures of different sizes count every pixel of the larger one as apart, so a size mismatch
    // never yields 0.
    if (a.argb.size() != b.argb.size())
        return static_cast<int>(std::max(a.argb.size(), b.argb.size()));
    int apart = 0;
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        // Only the blue, green and red bytes are compared, and alpha is skipped. A pixel is
        // counted once, at its first channel off by 3 or more; a difference of exactly 2 passes.
        for (const int shift : {0, 8, 16}) {
            const int from = static_cast<int>((a.argb[i] >> shift) & 0xFF);
            const int to = static_cast<int>((b.argb[i] >> shift) & 0xFF);
            if (std::abs(from - to) > 2) {
                ++apart;
                break;
            }
        }
    }
    return apart;
}

HIMAGELIST glyphListOf(HWND button)
{
    // BCM_GETIMAGELIST fills the structure in place. A button that shows no list leaves `himl`
    // null.
    BUTTON_IMAGELIST glyphs{};
    ::SendMessageW(button, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&glyphs));
    return glyphs.himl;
}

SIZE bitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

struct GlyphPair {
    const char *name;
    int normal;
    int disabled;
};

// Help and close name their normal glyph as the disabled one, because they have no separate
// disabled drawing.
constexpr GlyphPair kGlyphs[] = {
    {"scan", BELMARIN_GLYPH_SCAN, BELMARIN_GLYPH_SCAN_DISABLED},
    {"clean", BELMARIN_GLYPH_CLEAN, BELMARIN_GLYPH_CLEAN_DISABLED},
    {"view", BELMARIN_GLYPH_VIEW, BELMARIN_GLYPH_VIEW_DISABLED},
    {"help", BELMARIN_GLYPH_HELP, BELMARIN_GLYPH_HELP},
    {"close", BELMARIN_GLYPH_CLOSE, BELMARIN_GLYPH_CLOSE},
};

// A button's image list holds the normal glyph in state 0 and the disabled
// one in state 3.
constexpr int kNormalState = 0;
constexpr int kDisabledState = 3;

TEST(PictureScaleTest, EachGlyphIsShownFromTheImageDrawnForTheDpi)
{
    win::ButtonGlyphs glyphs;  // outlives the button, which shows its lists
    const HWND button = ::CreateWindowExW(0, L"Button", L"", WS_POPUP | BS_PUSHBUTTON, 0, 0, 100, 40, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    for (const UINT dpi : kDpis) {
        // The list's icons must be the layout's glyph size scaled to this dpi.
        const int size = win::scaled(layout::form1::glyphSize, dpi);
        for (const GlyphPair &glyph : kGlyphs) {
            SCOPED_TRACE(std::string(glyph.name) + " at " + std::to_string(dpi) + " dpi");
            // A glyph with no disabled drawing gets 0 for it. State 3 is still compared against
            // `glyph.disabled`, which is the normal glyph, so the list must show the normal
            // drawing there.
            glyphs.set(button, glyph.normal, glyph.disabled == glyph.normal ? 0 : glyph.disabled, dpi);
            const HIMAGELIST list = glyphListOf(button);
            ASSERT_NE(list, nullptr);
            int width = 0, height = 0;
            ::ImageList_GetIconSize(list, &width, &height);
            EXPECT_EQ(width, size);
            EXPECT_EQ(height, size);
            const std::pair<int, int> states[] = {{kNormalState, glyph.normal}, {kDisabledState, glyph.disabled}};
            for (const auto &[state, resource] : states) {
                const StoredIcon stored = storedIcon(resource, size);
                // A stored width equal to `size` proves the icon holds an image drawn at exactly
                // this size, rather than one Windows would stretch.
                ASSERT_EQ(stored.width, size) << "the icon holds no image drawn at " << size << " pixels";
                const Pixels shown = drawnListImage(list, state, size);
                // Zero pixels apart means the list shows the stored drawing itself, not one
                // rescaled from another size.
                EXPECT_EQ(pixelsApart(shown, drawnIcon(stored.icon.get(), size)), 0)
                    << "state " << state << " differs from the image drawn at " << size << " pixels";
            }
        }
    }
    ::DestroyWindow(button);
}

struct PictureCase {
    const char *name;
    win::Picture picture;
    layout::Box place;
};

// Each picture is paired with the layout box it fills. That box, scaled to the dpi, is the size
// the loaded bitmap must have.
constexpr PictureCase kPictures[] = {
    {"banner", win::Picture::banner, layout::form1::Image1},
    {"logo", win::Picture::logo, layout::about::ProgramIcon},
};

TEST(PictureScaleTest, BannerAndLogoAreTheDrawingsMadeForTheDpi)
{
    for (const UINT dpi : kDpis) {
        for (const PictureCase &picture : kPictures) {
            SCOPED_TRACE(std::string(picture.name) + " at " + std::to_string(dpi) + " dpi");
            const win::UniqueBitmap loaded = win::loadPicture(picture.picture, dpi);
            ASSERT_TRUE(loaded);
            const Pixels shown = pixelsOf(loaded.get());
            const LONG width = win::scaled(picture.place.width, dpi);
            const LONG height = win::scaled(picture.place.height, dpi);
            EXPECT_EQ(shown.width, width);
            EXPECT_EQ(shown.height, height);
            // The drawing is found by size among all bitmap resources, so no resource id is needed
            // for each size drawn.
            const std::optional<Pixels> drawn = drawingOfSize(width, height);
            ASSERT_TRUE(drawn) << "no bitmap resource drawn at " << width << " x " << height;
            // No tolerance is allowed here: both sides are bitmaps read through the same
            // conversion.
            EXPECT_EQ(shown.argb, drawn->argb) << "shown otherwise than drawn";
        }
    }
}

// Between the scales drawn (175 %, 250 %) the picture still fits its place.
TEST(PictureScaleTest, BetweenTheScalesDrawnThePictureFitsItsPlace)
{
    // 108 dpi is 112.5 %, 168 is 175 % and 240 is 250 %. No drawing exists at these scales, so
    // only the size is checked, not the pixels.
    for (const UINT dpi : {UINT{108}, UINT{168}, UINT{240}}) {
        for (const PictureCase &picture : kPictures) {
            SCOPED_TRACE(std::string(picture.name) + " at " + std::to_string(dpi) + " dpi");
            const win::UniqueBitmap loaded = win::loadPicture(picture.picture, dpi);
            ASSERT_TRUE(loaded);
            const SIZE size = bitmapSize(loaded.get());
            EXPECT_EQ(size.cx, win::scaled(picture.place.width, dpi));
            EXPECT_EQ(size.cy, win::scaled(picture.place.height, dpi));
        }
    }
}

// Moved to a monitor of another dpi, the windows show the pictures for it.
TEST_F(WindowTest, PicturesFollowTheWindowsToAnotherDpi)
{
    start();
    const HWND about = form1_->aboutWindow();
    ASSERT_NE(about, nullptr);
    const HWND logo = ::GetDlgItem(::GetDlgItem(about, win::about::Panel1), win::about::ProgramIcon);
    const UINT original = win::dpiOf(main_);
    // The list ends with the windows' own dpi, so they are left as they started.
    for (const UINT dpi : {UINT{144}, UINT{192}, UINT{120}, original}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        for (const HWND window : {main_, about}) {
            RECT frame;
            ::GetWindowRect(window, &frame);
            ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        }
        const auto shown = [](HWND control) {
            // STM_GETIMAGE returns the bitmap the static control shows now, and its size tells
            // which drawing was chosen.
            return bitmapSize(reinterpret_cast<HBITMAP>(::SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0)));
        };
        const SIZE banner = shown(control(win::form1::Image1));
        EXPECT_EQ(banner.cx, win::scaled(layout::form1::Image1.width, dpi));
        EXPECT_EQ(banner.cy, win::scaled(layout::form1::Image1.height, dpi));
        const SIZE logoSize = shown(logo);
        EXPECT_EQ(logoSize.cx, win::scaled(layout::about::ProgramIcon.width, dpi));
        EXPECT_EQ(logoSize.cy, win::scaled(layout::about::ProgramIcon.height, dpi));
        int width = 0, height = 0;
        ::ImageList_GetIconSize(glyphListOf(control(win::form1::BitBtnScan)), &width, &height);
        EXPECT_EQ(width, win::scaled(layout::form1::glyphSize, dpi));
    }
}

}  // namespace
}  // namespace belmarin::test
