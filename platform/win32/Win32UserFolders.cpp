// The user's folders on Windows, read through the wide calls: a profile such
// as C:\Users\José must not pass through the ANSI code page.
#include "platform/UserFolders.h"

#include "platform/win32/Win32KnownFolders.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

namespace belmarin {

namespace {

// A folder as Windows names it, in UTF-8; nothing when it cannot be told.
std::optional<std::string> named(const std::wstring &folder)
{
    if (folder.empty())
        return std::nullopt;
    return toUtf8(folder);
}

bool isAbsolute(const std::string &path)
{
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) || path.starts_with("\\\\");
}

}  // namespace

std::optional<std::string> environmentValue(const char *name)
{
    const std::wstring wideName = toWide(name);
    const DWORD needed = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed <= 1)
        return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    if (length == 0 || length >= needed)
        return std::nullopt;
    value.resize(length);
    return toUtf8(value);
}

std::vector<std::string> homeFolders()
{
    std::vector<std::string> homes;
    if (auto profile = environmentValue("USERPROFILE"))
        homes.push_back(*profile);
    if (auto profile = named(profileFolder()))
        homes.push_back(*profile);
    return homes;
}

std::string userConfigFolder()
{
    // %APPDATA% first, as XDG_CONFIG_HOME on POSIX systems: a user may point
    // it elsewhere. The shell's folder when it is unset or not absolute.
    if (auto configured = environmentValue("APPDATA"); configured && isAbsolute(*configured))
        return *configured;
    return named(roamingAppDataFolder()).value_or("");
}

}  // namespace belmarin
