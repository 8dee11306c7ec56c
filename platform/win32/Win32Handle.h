// Owners of Windows handles: each closes its handle with the call that kind
// of handle needs, once, when it goes out of scope.
#pragma once

#include <windows.h>

#include <utility>

namespace belmarin {

template <BOOL(WINAPI *Close)(HANDLE)>
class Win32Handle {
public:
    Win32Handle() = default;
    explicit Win32Handle(HANDLE handle) : handle_(handle) {}
    ~Win32Handle() { reset(); }

    Win32Handle(Win32Handle &&other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Win32Handle &operator=(Win32Handle &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
        return *this;
    }
    Win32Handle(const Win32Handle &) = delete;
    Win32Handle &operator=(const Win32Handle &) = delete;

    HANDLE get() const { return handle_; }
    // Both "no handle" values the API hands out count as none.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    explicit operator bool() const { return valid(); }

    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (valid())
            Close(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// From CreateFileW.
using UniqueHandle = Win32Handle<&::CloseHandle>;
// From FindFirstFileExW.
using UniqueFindHandle = Win32Handle<&::FindClose>;

}  // namespace belmarin
