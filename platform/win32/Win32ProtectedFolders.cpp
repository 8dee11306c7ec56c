/*
 * Decides whether a proposed temporary folder is a protected folder or holds one. It collects the
 * profile, the Windows folder, the Program Files folders and ProgramData, from both the registry
 * and the environment. Each path is then walked up to its drive root. Folders are compared by
 * volume serial and file index, so different spellings and links to the same folder still match.
 */
#include "platform/win32/Win32ProtectedFolders.h"

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32KnownFolders.h"
#include "platform/win32/Win32Text.h"

#include <string>
#include <utility>
#include <vector>

namespace belmarin {

namespace {

std::wstring environmentFolder(const wchar_t *name)
{
    // A value that does not fit makes the call return the size it needs, which is at least the
    // buffer's size. The `length < value.size()` test then yields an empty string, as does a
    // missing variable, which returns 0.
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

// Windows' own folders: the Windows folder, Program Files, ProgramData.
constexpr TempFolderRefusal kWindowsOwn = TempFolderRefusal::windowsFolder;

struct ProtectedFolder {
    std::wstring path;
    TempFolderRefusal refusal;
};

std::vector<ProtectedFolder> protectedFolders()
{
    std::vector<ProtectedFolder> folders;
    // The profile first: a folder that holds it is refused as a home folder.
    folders.push_back({profileFolder(), TempFolderRefusal::homeFolder});
    folders.push_back({environmentFolder(L"USERPROFILE"), TempFolderRefusal::homeFolder});
    for (std::wstring &folder : windowsOwnFolders())
        folders.push_back({std::move(folder), kWindowsOwn});
    // As the environment names them, which a user may have changed.
    for (const wchar_t *name : {L"SystemRoot", L"ProgramFiles", L"ProgramW6432", L"ProgramFiles(x86)", L"ProgramData"})
        folders.push_back({environmentFolder(name), kWindowsOwn});
    // The profile entries come first, so a folder that is both an ancestor of the profile and a
    // Windows folder is refused as a home folder.
    return folders;
}

bool identityAt(const std::wstring &path, FolderIdentity &identity)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a directory to be opened. Without
    // FILE_FLAG_OPEN_REPARSE_POINT a link is followed, so its target's identity is read.
    const UniqueHandle folder(::CreateFileW(withLongPathPrefix(path).c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder || !::GetFileInformationByHandle(folder.get(), &info))
        return false;
    identity = identityOf(info);
    return true;
}

}  // namespace

FolderIdentity identityOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    // The 64-bit file index, together with the volume serial, names one file regardless of its
    // path.
    return {info.dwVolumeSerialNumber, (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

TempFolderRefusal protectedFolderRefusal(const FolderIdentity &folder)
{
    for (auto &[path, refusal] : protectedFolders()) {
        // Only drive-letter paths such as "C:\..." are walked; empty and UNC paths are skipped.
        if (path.size() < 3 || path[1] != L':')
            continue;
        // The folder itself, then each folder above it up to the drive.
        for (;;) {
            while (path.size() > 3 && path.back() == L'\\')
                path.pop_back();
            FolderIdentity identity;
            if (identityAt(path, identity) && identity == folder)
                return refusal;
            const std::size_t separator = path.rfind(L'\\');
            if (path.size() <= 3 || separator == std::wstring::npos)
                break;
            // For "C:\Users\me": it checks "C:\Users\me", then cuts at index 8 to "C:\Users". The
            // next cut, at index 2, is raised to 3 and gives "C:\". That root is checked last, and
            // the loop then ends.
            path.resize(separator < 3 ? 3 : separator);
        }
    }
    return TempFolderRefusal::none;
}

}  // namespace belmarin
