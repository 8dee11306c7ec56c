// A file held open by another Windows process, as a program using it holds
// it: a command prompt that inherits the only handle to it, opened for
// reading without delete sharing, and waits on its input until released.
#pragma once

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace belmarin::test {

class HeldElsewhere {
public:
    explicit HeldElsewhere(const std::string &path)
    {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const UniqueHandle file(::CreateFileW(withLongPathPrefix(toWide(path)).c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                              nullptr));
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!file || !::CreatePipe(&readEnd, &writeEnd, &inherited, 0))
            return;
        const UniqueHandle input(readEnd);
        input_.reset(writeEnd);
        ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        std::wstring commandLine = L"cmd.exe /q /k";
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                              nullptr, &startup, &process))
            return;
        ::CloseHandle(process.hThread);
        process_.reset(process.hProcess);
        // Leaving scope closes this process's own handle: only the child holds the file.
    }

    // The prompt reads the end of its input and ends, closing the file.
    ~HeldElsewhere()
    {
        input_.reset();
        if (process_ && ::WaitForSingleObject(process_.get(), 30000) != WAIT_OBJECT_0)
            ::TerminateProcess(process_.get(), 1);
    }
    HeldElsewhere(const HeldElsewhere &) = delete;
    HeldElsewhere &operator=(const HeldElsewhere &) = delete;

    bool holding() const { return process_.valid(); }

private:
    UniqueHandle input_;
    UniqueHandle process_;
};

}  // namespace belmarin::test
