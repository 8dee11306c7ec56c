// A console for the programs a test starts, read back as a user would see
// it. Wine makes a console only where it has a display.
#pragma once

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace belmarin::test {

class TestConsole {
public:
    // Leaves whatever console this process had for one of its own, with a
    // screen buffer wide enough that no line of a test wraps.
    TestConsole()
    {
        ::FreeConsole();
        if (!::AllocConsole())
            return;
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        buffer_.reset(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr));
        DWORD written = 0;
        // Without a display Wine's console takes nothing.
        if (!buffer_ || !::SetConsoleScreenBufferSize(buffer_.get(), kSize) ||
            !::WriteConsoleW(buffer_.get(), L" ", 1, &written, nullptr))
            buffer_.reset();
    }
    ~TestConsole()
    {
        buffer_.reset();
        ::FreeConsole();
    }
    TestConsole(const TestConsole &) = delete;
    TestConsole &operator=(const TestConsole &) = delete;

    explicit operator bool() const { return bool(buffer_); }
    // Inheritable, for a child's stdout and stderr.
    HANDLE buffer() const { return buffer_.get(); }

    // Blank, with the cursor at the top.
    void clear() const
    {
        DWORD written = 0;
        ::FillConsoleOutputCharacterW(buffer_.get(), L' ', kSize.X * kSize.Y, {0, 0}, &written);
        ::SetConsoleCursorPosition(buffer_.get(), {0, 0});
    }

    // The rows down to the last one holding anything, each in UTF-8 without
    // the blanks at its end.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> rows;
        for (SHORT y = 0; y < kSize.Y; ++y) {
            std::wstring row(kSize.X, L' ');
            DWORD read = 0;
            ::ReadConsoleOutputCharacterW(buffer_.get(), row.data(), kSize.X, {0, y}, &read);
            row.resize(std::min<std::size_t>(read, row.size()));
            row.erase(row.find_last_not_of(L' ') + 1);
            rows.push_back(toUtf8(row));
        }
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }

private:
    static constexpr COORD kSize{200, 40};
    UniqueHandle buffer_;
};

}  // namespace belmarin::test
