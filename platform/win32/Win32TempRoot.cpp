#include "platform/win32/Win32TempRoot.h"

#include "platform/FolderPrefix.h"
#include "platform/OsServices.h"
#include "platform/PathNames.h"
#include "platform/win32/Win32Open.h"
#include "platform/win32/Win32Owner.h"
#include "platform/win32/Win32ProtectedFolders.h"
#include "platform/win32/Win32Text.h"

#include <algorithm>

namespace belmarin {

namespace {

using GetTempPath2Function = DWORD(WINAPI *)(DWORD, LPWSTR);

// GetTempPath2W came with Windows 11 and later updates of Windows 10; older
// systems only have GetTempPathW.
GetTempPath2Function findGetTempPath2()
{
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return nullptr;
    return reinterpret_cast<GetTempPath2Function>(
        reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "GetTempPath2W")));
}

constexpr ACCESS_MASK kHoldAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr DWORD kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A held folder must be a folder and no reparse point.
UniqueHandle plainFolder(UniqueHandle folder, BY_HANDLE_FILE_INFORMATION &info, DWORD &error)
{
    if (!folder)
        return {};
    if (!::GetFileInformationByHandle(folder.get(), &info)) {
        error = ::GetLastError();
        return {};
    }
    const DWORD attributes = info.dwFileAttributes;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = ERROR_DIRECTORY;
        return {};
    }
    return folder;
}

// Opens a folder to hold it: never through a reparse point, and without
// sharing delete access, so that nobody renames or removes it meanwhile.
UniqueHandle openFolderToHold(const std::wstring &path, BY_HANDLE_FILE_INFORMATION &info, DWORD &error)
{
    UniqueHandle folder(::CreateFileW(path.c_str(), kHoldAccess, kHoldShare, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder)
        error = ::GetLastError();
    return plainFolder(std::move(folder), info, error);
}

// The same for the folder `name` inside the held folder `parent`.
UniqueHandle openSubfolderToHold(HANDLE parent, std::wstring_view name, BY_HANDLE_FILE_INFORMATION &info,
                                 DWORD &error)
{
    OpenedEntry opened = openInFolder(parent, name, kHoldAccess, kHoldShare, FILE_DIRECTORY_FILE);
    error = opened.error;
    return plainFolder(std::move(opened.handle), info, error);
}

// Why the folder at `path` cannot be trusted: every reparse point on the way
// there, and the folder itself, must belong to this user, SYSTEM or
// Administrators, as a junction or a folder planted by another account could
// lead a clean anywhere. TempFolderRefusal::none when they do.
TempFolderRefusal untrustedOnTheWay(const std::wstring &path)
{
    const Win32Account account;
    const auto open = [](const std::wstring &part, DWORD flags) {
        return UniqueHandle(::CreateFileW(withLongPathPrefix(part).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    };
    for (std::size_t end = path.find(L'\\', 3); end != std::wstring::npos; end = path.find(L'\\', end + 1)) {
        const std::wstring part = path.substr(0, end);
        const UniqueHandle link = open(part, FILE_FLAG_OPEN_REPARSE_POINT);
        BY_HANDLE_FILE_INFORMATION info{};
        // Whose a folder on the way is cannot be told.
        if (!link || !::GetFileInformationByHandle(link.get(), &info))
            return TempFolderRefusal::unusable;
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !account.ownsOrTrusts(link.get()))
            return TempFolderRefusal::untrustedOwner;
    }
    std::wstring whole = path;
    while (whole.size() > 3 && whole.back() == L'\\')
        whole.pop_back();
    const UniqueHandle link = open(whole, FILE_FLAG_OPEN_REPARSE_POINT);
    const UniqueHandle folder = open(whole, 0);
    if (!link || !folder)
        return TempFolderRefusal::unusable;
    const bool trusted = account.ownsOrTrusts(link.get()) && account.ownsOrTrusts(folder.get());
    return trusted ? TempFolderRefusal::none : TempFolderRefusal::untrustedOwner;
}

// Why a folder that cannot be opened is refused: what is not there, or
// cannot be, does not exist; anything else keeps the user out.
TempFolderRefusal refusalForOpenError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
        return TempFolderRefusal::missing;
    default:
        return TempFolderRefusal::inaccessible;
    }
}

// The names of `relative`, separated by backslashes, or nothing when one of
// them could lead elsewhere than a plain entry: empty, ".", "..", a "/" that
// the system would take as a separator, or a ":" naming a stream.
std::optional<std::vector<std::string_view>> splitNames(std::string_view relative)
{
    std::vector<std::string_view> names = namesOfPath(relative, kPathSeparator);
    for (const std::string_view name : names) {
        if (!isPlainName(name) || name.find_first_of("/:") != std::string_view::npos)
            return std::nullopt;
    }
    return names;
}

bool sameIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// True when `folder` (an absolute path without the long-path prefix) is the
// root of its drive or volume.
bool isVolumeRoot(std::wstring folder)
{
    while (folder.size() > 1 && folder.back() == L'\\')
        folder.pop_back();
    std::wstring volume(folder.size() + 2, L'\0');
    if (!::GetVolumePathNameW(folder.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
        return true;  // not knowing is no ground to take it
    volume.resize(volume.find(L'\0'));
    while (volume.size() > 1 && volume.back() == L'\\')
        volume.pop_back();
    return sameIgnoringCase(folder, volume);
}

// The folder's path with every link resolved, without the long-path prefix.
std::wstring finalPathOf(HANDLE folder)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(folder, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\"))
        return path.substr(4);
    return path;
}

// True when `path` (absolute, with or without the long-path prefix) names a
// folder on another computer: a share (\\server\share) or a drive letter
// mapped to one. Its owners are that computer's accounts, and other computers
// may be using it.
bool onAnotherComputer(std::wstring_view path)
{
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return true;
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        path.remove_prefix(4);
    else if (path.starts_with(L"\\\\"))
        return true;
    if (path.size() < 2 || path[1] != L':')
        return false;
    const wchar_t drive[] = {path[0], L':', L'\\', L'\0'};
    return ::GetDriveTypeW(drive) == DRIVE_REMOTE;
}

}  // namespace

std::wstring givenTempFolder(std::wstring folder)
{
    // "D:/x" is how many users type "D:\x"; the checks and the paths below
    // it need the one separator.
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    return folder;
}

std::wstring systemTempFolder()
{
    static const GetTempPath2Function getTempPath2 = findGetTempPath2();
    // Either call writes at most MAX_PATH + 1 characters and the terminator.
    std::wstring buffer(MAX_PATH + 2, L'\0');
    const DWORD capacity = static_cast<DWORD>(buffer.size());
    const DWORD length = getTempPath2 ? getTempPath2(capacity, buffer.data()) : ::GetTempPathW(capacity, buffer.data());
    if (length == 0 || length >= capacity)
        return {};
    buffer.resize(length);
    return buffer;
}

Win32TempRoot::Win32TempRoot(const std::wstring &configured) { refusal_ = takeFolder(configured); }

TempFolderRefusal Win32TempRoot::takeFolder(const std::wstring &configured)
{
    // A relative path would follow the working folder around.
    const bool absolute = (configured.size() >= 3 && configured[1] == L':' && configured[2] == L'\\') ||
                          configured.starts_with(L"\\\\");
    if (!absolute)
        return TempFolderRefusal::notAbsolute;
    // Refused before it is opened: a share that does not answer would hold
    // the start up.
    if (onAnotherComputer(configured))
        return TempFolderRefusal::networkFolder;
    UniqueHandle folder(::CreateFileW(withLongPathPrefix(configured).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder)
        return refusalForOpenError(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.get(), &info))
        return TempFolderRefusal::inaccessible;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return TempFolderRefusal::notAFolder;
    // Emptying a drive's root would empty the drive, whatever name leads there.
    const std::wstring finalPath = finalPathOf(folder.get());
    if (finalPath.empty())
        return TempFolderRefusal::unusable;
    if (onAnotherComputer(finalPath))
        return TempFolderRefusal::networkFolder;
    if (isVolumeRoot(finalPath) || isVolumeRoot(configured))
        return TempFolderRefusal::systemRoot;
    // GetTempPathW falls back to the Windows folder, and a wrong TMP can name
    // the profile or any folder above it.
    if (const TempFolderRefusal refusal = protectedFolderRefusal(identityOf(info)); refusal != TempFolderRefusal::none)
        return refusal;
    if (const TempFolderRefusal refusal = untrustedOnTheWay(configured); refusal != TempFolderRefusal::none)
        return refusal;
    path_ = toUtf8(configured);
    prefix_ = folderPrefix(path_);
    finalPath_ = withLongPathPrefix(finalPath);
    while (finalPath_.back() == L'\\')
        finalPath_.pop_back();
    const FolderIdentity identity = identityOf(info);
    volume_ = identity.volume;
    fileIndex_ = identity.fileIndex;
    return TempFolderRefusal::none;
}

std::optional<std::string_view> Win32TempRoot::relativePart(std::string_view path) const
{
    if (path_.empty())
        return std::nullopt;
    return partBelow(prefix_, path);
}

std::optional<Win32TempRoot::Entry> Win32TempRoot::reach(std::string_view path, bool holdLast, DWORD &error) const
{
    error = ERROR_INVALID_NAME;
    const auto relative = relativePart(path);
    if (!relative)
        return std::nullopt;
    const auto names = splitNames(*relative);
    if (!names || (!holdLast && names->empty()))
        return std::nullopt;

    Entry entry;
    BY_HANDLE_FILE_INFORMATION info{};
    UniqueHandle folder = openFolderToHold(finalPath_, info, error);
    if (!folder)
        return std::nullopt;
    // Someone may have moved the folder away and put another in its place.
    if (identityOf(info) != FolderIdentity{volume_, fileIndex_}) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    entry.held.push_back(std::move(folder));
    const std::size_t folders = holdLast ? names->size() : names->size() - 1;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::wstring name = toWide((*names)[i]);
        if (i < folders) {
            folder = openSubfolderToHold(entry.held.back().get(), name, info, error);
            if (!folder)
                return std::nullopt;
            entry.held.push_back(std::move(folder));
        } else {
            entry.name = name;
        }
    }
    error = ERROR_SUCCESS;
    return entry;
}

std::optional<Win32TempRoot::Entry> Win32TempRoot::locate(std::string_view path) const
{
    DWORD error = ERROR_SUCCESS;
    return reach(path, false, error);
}

std::optional<Win32TempRoot::Entry> Win32TempRoot::holdFolder(std::string_view path, DWORD &error) const
{
    return reach(path, true, error);
}

}  // namespace belmarin
