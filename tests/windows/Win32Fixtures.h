// Real Windows fixtures: a file held open as another program would hold it,
// attributes set as Windows sets them, and a junction.
#pragma once

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>
#include <winioctl.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace belmarin::test {

// Wine answers many questions as Windows would not (sharing with Linux
// programs, reparse points, access control as root): the tests of those run
// on Windows only and say so under Wine.
inline bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

#define SKIP_UNDER_WINE(what)                                                                    \
    if (::belmarin::test::underWine())                                                           \
    GTEST_SKIP() << "runs on Windows only: Wine cannot show " what

// A folder the shell knows, in UTF-8; empty when it has none.
inline std::string knownFolder(const KNOWNFOLDERID &id)
{
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        result = toUtf8(path);
    ::CoTaskMemFree(path);
    return result;
}

// Makes LOCAL SERVICE the owner of `path`, as if another account had made it.
// False where this process may not (it needs the restore privilege an
// elevated administrator holds).
inline bool giveToAnotherAccount(const std::string &path)
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw))
        return false;
    const UniqueHandle token(raw);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &privileges.Privileges[0].Luid) ||
        !::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) ||
        ::GetLastError() != ERROR_SUCCESS)
        return false;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD length = sizeof sid;
    if (!::CreateWellKnownSid(WinLocalServiceSid, nullptr, sid, &length))
        return false;
    std::wstring wide = toWide(path);
    return ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr, nullptr,
                                   nullptr) == ERROR_SUCCESS;
}

// Opens `path` for reading and shares only what `share` allows, as a program
// using the file does; the file is in use until the handle closes.
inline UniqueHandle holdOpen(const std::string &path, DWORD share = 0)
{
    return UniqueHandle(::CreateFileW(withLongPathPrefix(toWide(path)).c_str(), GENERIC_READ, share, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

inline bool setAttributes(const std::string &path, DWORD attributes)
{
    return ::SetFileAttributesW(withLongPathPrefix(toWide(path)).c_str(), attributes) != 0;
}

// Turns the empty folder `link` into a junction to the folder `target` (an
// absolute path without the long-path prefix). False when the system cannot
// make junctions (Wine 8 cannot).
inline bool makeJunction(const std::string &link, const std::string &target)
{
    const UniqueHandle folder(::CreateFileW(withLongPathPrefix(toWide(link)).c_str(), GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
    if (!folder)
        return false;
    const std::wstring substitute = L"\\??\\" + toWide(target);
    const std::wstring printName = toWide(target);
    // The mount point reparse buffer: tag, lengths, then both names with their terminators.
    const std::size_t namesBytes = (substitute.size() + 1 + printName.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(8 + 8 + namesBytes, 0);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        const auto v = static_cast<WORD>(value);
        std::memcpy(buffer.data() + at, &v, sizeof v);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof tag);
    put16(4, 8 + namesBytes);                                   // ReparseDataLength
    put16(8, 0);                                                // SubstituteNameOffset
    put16(10, substitute.size() * sizeof(wchar_t));             // SubstituteNameLength
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));       // PrintNameOffset
    put16(14, printName.size() * sizeof(wchar_t));              // PrintNameLength
    std::memcpy(buffer.data() + 16, substitute.c_str(), substitute.size() * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), printName.c_str(),
                printName.size() * sizeof(wchar_t));
    DWORD returned = 0;
    return ::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                             nullptr, 0, &returned, nullptr) != 0;
}

}  // namespace belmarin::test
