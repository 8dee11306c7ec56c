// Owners of the window system's objects: each frees its object with the call
// that kind needs, once, when it goes out of scope.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace belmarin::win {

template <typename Handle, auto Free>
class UniqueObject {
public:
    UniqueObject() = default;
    explicit UniqueObject(Handle handle) : handle_(handle) {}
    ~UniqueObject() { reset(); }

    UniqueObject(UniqueObject &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueObject &operator=(UniqueObject &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    UniqueObject(const UniqueObject &) = delete;
    UniqueObject &operator=(const UniqueObject &) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    void reset(Handle handle = nullptr)
    {
        if (handle_)
            Free(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

inline void deleteGdiObject(HGDIOBJ object) { ::DeleteObject(object); }
inline void destroyIcon(HICON icon) { ::DestroyIcon(icon); }
inline void destroyImageList(HIMAGELIST list) { ::ImageList_Destroy(list); }
inline void deleteDc(HDC dc) { ::DeleteDC(dc); }

using UniqueFont = UniqueObject<HFONT, deleteGdiObject>;
using UniqueBitmap = UniqueObject<HBITMAP, deleteGdiObject>;
using UniqueIcon = UniqueObject<HICON, destroyIcon>;
using UniqueImageList = UniqueObject<HIMAGELIST, destroyImageList>;
using UniqueDc = UniqueObject<HDC, deleteDc>;  // a memory device context

// `object` selected into `dc` while this lives; what was there before comes back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~Selection() { ::SelectObject(dc_, previous_); }
    Selection(const Selection &) = delete;
    Selection &operator=(const Selection &) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A device context for measuring text in `font`, given back when done.
class MeasuringDc {
public:
    MeasuringDc(HWND window, HFONT font) : window_(window), dc_(::GetDC(window))
    {
        previous_ = ::SelectObject(dc_, font);
    }
    ~MeasuringDc()
    {
        ::SelectObject(dc_, previous_);
        ::ReleaseDC(window_, dc_);
    }
    MeasuringDc(const MeasuringDc &) = delete;
    MeasuringDc &operator=(const MeasuringDc &) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace belmarin::win
