#include "platform/Win32OsServices.h"

#include "platform/Win32Handle.h"
#include "platform/Win32TempRoot.h"
#include "platform/Win32Text.h"
#include "platform/Wildcard.h"

#include <windows.h>

#include <algorithm>

namespace belmarin {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns

std::uint64_t ticksOf(const FILETIME &time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::uint64_t sizeOf(DWORD attributes, DWORD high, DWORD low)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The enumeration's filter: hidden, system, volume and directory entries need
// their bit in `mask`; the other bits never keep an entry out.
bool maskLetsThrough(std::uint32_t attributes, std::uint32_t mask)
{
    constexpr std::uint32_t excluding = faHidden | faSystem | faVolumeId | faDirectory;
    return (attributes & excluding & ~mask) == 0;
}

// What a failed change says about the entry it left.
KeepReason reasonFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return KeepReason::none;  // already gone
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return KeepReason::inUse;
    default:
        return KeepReason::refused;
    }
}

// Calls `visit` for every entry of `folder` (a long-path form without a
// trailing separator), "." and ".." included, as Windows lists them.
template <typename Visit>
void forEachEntry(const std::wstring &folder, const Visit &visit)
{
    WIN32_FIND_DATAW data{};
    const UniqueFindHandle find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return;
    do {
        visit(data);
    } while (::FindNextFileW(find.get(), &data));
}

// A folder outside the temporary folder, read as it stands.
std::wstring folderElsewhere(std::string_view folder)
{
    const std::wstring wide = toWide(folder);
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return {};
    full.resize(length);
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    if (full.back() == L'\\')
        full.pop_back();  // a drive's root: the pattern adds the separator back
    return withLongPathPrefix(full);
}

}  // namespace

struct Win32OsServices::Impl {
    Win32TempRoot root{systemTempFolder()};
    DeleteRules rules;
    KeepReason kept = KeepReason::none;  // why the latest change left its entry

    // Below the temporary folder the folder is read only when no reparse
    // point stands on the way, and is held meanwhile.
    template <typename Visit>
    void read(std::string_view folder, const Visit &visit) const
    {
        if (!root.contains(folder)) {
            if (const std::wstring elsewhere = folderElsewhere(folder); !elsewhere.empty())
                forEachEntry(elsewhere, visit);
            return;
        }
        if (const auto held = root.holdFolder(folder))
            forEachEntry(held->path, visit);
    }

    bool tooYoung(const WIN32_FILE_ATTRIBUTE_DATA &data) const
    {
        if (rules.minimumAge.count() <= 0)
            return false;
        FILETIME nowTime{};
        ::GetSystemTimeAsFileTime(&nowTime);
        const std::uint64_t now = ticksOf(nowTime);
        const auto seconds = static_cast<std::uint64_t>(rules.minimumAge.count());
        const std::uint64_t age = seconds > now / kTicksPerSecond ? now : seconds * kTicksPerSecond;
        const std::uint64_t newest = std::max(ticksOf(data.ftLastWriteTime), ticksOf(data.ftLastAccessTime));
        return newest > now - age;
    }
};

Win32OsServices::Win32OsServices() : d(std::make_unique<Impl>()) {}
Win32OsServices::~Win32OsServices() = default;

void Win32OsServices::enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask,
                                const EntrySink &sink)
{
    const bool everyName = wildcard == "*" || wildcard == "*.*";
    d->read(folder, [&](const WIN32_FIND_DATAW &data) {
        const std::string name = toUtf8(data.cFileName);
        if (!everyName && !matchesWildcard(name, wildcard))
            return;
        const std::uint32_t attributes = data.dwFileAttributes;
        if (maskLetsThrough(attributes, mask))
            sink(DirEntry{name, attributes, sizeOf(attributes, data.nFileSizeHigh, data.nFileSizeLow)});
    });
}

void Win32OsServices::enumerateSubfolders(std::string_view folder, const NameSink &sink)
{
    d->read(folder, [&](const WIN32_FIND_DATAW &data) {
        const DWORD attributes = data.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            sink(toUtf8(data.cFileName));
    });
}

bool Win32OsServices::prepareDeletes(const DeleteRules &rules)
{
    d->rules = rules;
    return true;
}

KeepReason Win32OsServices::whyKept() const { return d->kept; }

std::optional<std::uint64_t> Win32OsServices::deleteFile(std::string_view path)
{
    d->kept = KeepReason::none;
    const auto entry = d->root.locate(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Describes a link itself, never what it leads to.
    if (!entry || !::GetFileAttributesExW(entry->path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    const DWORD attributes = data.dwFileAttributes;
    // A real clean resets a read-only file and deletes it on the second try.
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) && !d->rules.dryRun;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || readOnly) {
        d->kept = KeepReason::refused;
        return std::nullopt;
    }
    if (d->tooYoung(data)) {
        d->kept = KeepReason::tooYoung;
        return std::nullopt;
    }
    const std::uint64_t size = sizeOf(attributes, data.nFileSizeHigh, data.nFileSizeLow);
    if (d->rules.dryRun) {
        // Asks for the access a delete needs, which a program holding the
        // file without sharing delete access refuses, and deletes nothing.
        const UniqueHandle probe(::CreateFileW(entry->path.c_str(), DELETE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!probe) {
            d->kept = reasonFor(::GetLastError());
            return std::nullopt;
        }
        return size;
    }
    if (!::DeleteFileW(entry->path.c_str())) {
        d->kept = reasonFor(::GetLastError());
        return std::nullopt;
    }
    return size;
}

bool Win32OsServices::resetAttributes(std::string_view path)
{
    if (d->rules.dryRun)
        return false;
    const auto entry = d->root.locate(path);
    if (!entry)
        return false;
    // SetFileAttributesW through a handle opened on the entry itself, so that
    // a link put in its place meanwhile cannot lead the change elsewhere.
    const UniqueHandle target(::CreateFileW(entry->path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!target || !::GetFileInformationByHandle(target.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    FILE_BASIC_INFO basic{};  // times left at zero stay as they are
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(target.get(), FileBasicInfo, &basic, sizeof basic) != 0;
}

bool Win32OsServices::removeFolder(std::string_view path)
{
    d->kept = KeepReason::none;
    if (d->rules.dryRun)
        return false;
    const auto entry = d->root.locate(path);
    if (!entry)
        return false;
    // Removes only an empty folder, or a junction or link as such.
    if (::RemoveDirectoryW(entry->path.c_str()))
        return true;
    const DWORD error = ::GetLastError();
    // Not empty, or not a folder at all: nothing to report.
    if (error != ERROR_DIR_NOT_EMPTY && error != ERROR_DIRECTORY)
        d->kept = reasonFor(error);
    return false;
}

std::string Win32OsServices::tempPath() { return d->root.path(); }

void Win32OsServices::pause(std::chrono::milliseconds duration)
{
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(duration.count(), 0, INFINITE - 1);
    ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace belmarin
