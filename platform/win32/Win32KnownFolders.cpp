/*
 * Finds the profile, roaming application data and Windows-owned folders without shell calls. It
 * reads the account's SID from the process token and the folder paths from registry values under
 * HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER. Every lookup reports failure as an empty string rather
 * than an error.
 */
#include "platform/win32/Win32KnownFolders.h"

#include "platform/win32/Win32Handle.h"

#include <windows.h>
#include <sddl.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace belmarin {

namespace {

constexpr const wchar_t *kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const wchar_t *kProfileList = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

struct KeyCloser {
    void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// A text value of the registry, its %variables% expanded; empty when it is
// not there. `view` picks the 64-bit or the 32-bit view (KEY_WOW64_*).
std::wstring registryText(HKEY root, const std::wstring &subkey, const wchar_t *name, REGSAM view = 0)
{
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS)
        return {};
    const UniqueKey key(raw);
    // A REG_EXPAND_SZ value comes expanded, as REG_SZ.
    constexpr DWORD kText = RRF_RT_REG_SZ;
    DWORD bytes = 0;
    if (::RegGetValueW(key.get(), nullptr, name, kText, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0)
        return {};
    // The first RegGetValueW call returns only the size in bytes. One extra character makes sure a
    // terminator fits even if the stored value lacks one.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(key.get(), nullptr, name, kText, nullptr, value.data(), &bytes) != ERROR_SUCCESS)
        return {};
    // The string is cut at the first terminator, because the size returned may count trailing
    // nulls.
    value.resize(value.find(L'\0'));
    return value;
}

struct LocalFreer {
    void operator()(wchar_t *text) const { ::LocalFree(text); }
};

// The running account's SID as text (S-1-5-21-...); empty when it cannot be read.
std::wstring accountSid()
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const UniqueHandle token(raw);
    // The first call fails on purpose and only reports the size needed; a size of 0 means the
    // token could not be read.
    DWORD bytes = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &bytes);
    if (bytes == 0)
        return {};
    std::vector<unsigned char> buffer(bytes);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), bytes, &bytes))
        return {};
    wchar_t *text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER *>(buffer.data())->User.Sid, &text))
        return {};
    const std::unique_ptr<wchar_t, LocalFreer> owned(text);
    // The text is copied into the returned wstring before `owned` frees the LocalAlloc buffer.
    return owned.get();
}

}  // namespace

std::wstring profileFolder()
{
    const std::wstring sid = accountSid();
    // Each profile is registered under ProfileList by the text form of its SID, with its path in
    // ProfileImagePath.
    return sid.empty() ? std::wstring() : registryText(HKEY_LOCAL_MACHINE, std::wstring(kProfileList) + L"\\" + sid,
                                                       L"ProfileImagePath");
}

std::wstring roamingAppDataFolder()
{
    // The shell keeps each user's folders here, %USERPROFILE% and the like
    // unexpanded; the profile's default place where it has none.
    std::wstring folder = registryText(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"AppData");
    // An empty result, whether the value is missing or unreadable, falls back to
    // "<profile>\AppData\Roaming".
    if (folder.empty()) {
        if (const std::wstring profile = profileFolder(); !profile.empty())
            folder = profile + L"\\AppData\\Roaming";
    }
    return folder;
}

std::vector<std::wstring> windowsOwnFolders()
{
    std::vector<std::wstring> folders;
    std::wstring windows(MAX_PATH + 1, L'\0');
    // The buffer is cut to the length returned; a call that fails returns 0 and leaves the entry
    // empty.
    windows.resize(::GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size())));
    folders.push_back(windows);
    // Two views times three names, plus the Windows folder and ProgramData, always gives 8
    // entries, empty ones kept.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        for (const wchar_t *name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"})
            folders.push_back(registryText(HKEY_LOCAL_MACHINE, kCurrentVersion, name, view));
    }
    folders.push_back(registryText(HKEY_LOCAL_MACHINE, kProfileList, L"ProgramData"));
    return folders;
}

}  // namespace belmarin
