#include "platform/win32/Win32OsServices.h"

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Open.h"
#include "platform/win32/Win32Owner.h"
#include "platform/win32/Win32Removal.h"
#include "platform/win32/Win32TempRoot.h"
#include "platform/win32/Win32Text.h"
#include "platform/Wildcard.h"

#include <windows.h>

#include <algorithm>
#include <vector>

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

// What a failed open or delete says about the entry it left. Access denied
// on a delete through a handle that holds DELETE access means a running
// program or a mapped file.
KeepReason reasonFor(DWORD error, bool deleting = false)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return KeepReason::none;  // already gone
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return KeepReason::inUse;
    case ERROR_ACCESS_DENIED:
        return deleting ? KeepReason::inUse : KeepReason::refused;
    default:
        return KeepReason::refused;
    }
}

// Opens for DELETE with no sharing at all, which fails while any other
// program has the entry open, whatever it shares. An antivirus scanner holds
// a new file for a moment: one short pause, then one more try.
constexpr ACCESS_MASK kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr std::chrono::milliseconds kRetryPause{50};

// Only looks: shares everything, so no other program is disturbed.
constexpr ACCESS_MASK kLookAccess = FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

// Calls `visit` for every entry of the folder held open as `folder`, read
// through that handle: no name is looked up again on the way, so nothing put
// in a folder's place meanwhile can be listed instead.
template <typename Visit>
void forEachEntryOf(HANDLE folder, const Visit &visit)
{
    // Aligned for the records the system writes into it.
    std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    auto kind = FileIdBothDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(folder, kind, buffer.data(), bytes)) {
        kind = FileIdBothDirectoryInfo;
        const auto *base = reinterpret_cast<const unsigned char *>(buffer.data());
        for (std::size_t offset = 0;;) {
            const auto *record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(base + offset);
            WIN32_FIND_DATAW data{};
            data.dwFileAttributes = record->FileAttributes;
            const auto size = static_cast<std::uint64_t>(record->EndOfFile.QuadPart);
            data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(size);
            const std::size_t length = std::min<std::size_t>(record->FileNameLength / sizeof(wchar_t), MAX_PATH - 1);
            std::copy_n(record->FileName, length, data.cFileName);
            visit(data);
            if (record->NextEntryOffset == 0)
                break;
            offset += record->NextEntryOffset;
        }
    }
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
    Win32Account account;
    DeleteRules rules;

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
            forEachEntryOf(held->held.back().get(), visit);
    }

    bool tooYoung(const EntryFacts &facts) const
    {
        if (rules.minimumAge.count() <= 0)
            return false;
        FILETIME nowTime{};
        ::GetSystemTimeAsFileTime(&nowTime);
        const std::uint64_t now = ticksOf(nowTime);
        const auto seconds = static_cast<std::uint64_t>(rules.minimumAge.count());
        const std::uint64_t age = seconds > now / kTicksPerSecond ? now : seconds * kTicksPerSecond;
        return facts.newestTime > now - age;
    }

    // Opens the entry to look at it and judges what can be told without
    // taking it from anyone: owner, kind, age. Sets `kept` and gives nothing
    // when the entry stays.
    std::optional<EntryFacts> judge(const Win32TempRoot::Entry &entry, bool folder, KeepReason &kept) const
    {
        const OpenedEntry look = openInFolder(entry.held.back().get(), entry.name, kLookAccess, kShareAll);
        if (!look.handle) {
            kept = look.deletePending ? KeepReason::deletePending : reasonFor(look.error);
            return std::nullopt;
        }
        const auto facts = factsOf(look.handle.get());
        if (!facts) {
            kept = KeepReason::refused;
            return std::nullopt;
        }
        const bool isFolder = facts->attributes & FILE_ATTRIBUTE_DIRECTORY;
        if (isFolder != folder) {
            // A folder is no file to delete; a file is simply no folder to remove.
            kept = folder ? KeepReason::none : KeepReason::refused;
            return std::nullopt;
        }
        if (isPlaceholder(*facts))
            kept = KeepReason::placeholder;
        else if (!account.owns(look.handle.get()))
            kept = KeepReason::notOwned;
        else if (isFolder && isMountedVolume(look.handle.get(), *facts))
            kept = KeepReason::mountPoint;
        else if (!isFolder && tooYoung(*facts))
            kept = KeepReason::tooYoung;
        if (kept != KeepReason::none)
            return std::nullopt;
        return facts;
    }

    // Opens the entry judged as `facts` to delete it; nothing, with `kept`
    // set, while another program holds it or when it is no longer that entry.
    UniqueHandle openToDelete(const Win32TempRoot::Entry &entry, const EntryFacts &facts, ULONG options,
                              OsServices &os, KeepReason &kept) const
    {
        OpenedEntry opened = openInFolder(entry.held.back().get(), entry.name, kDeleteAccess, 0, options);
        if (!opened.handle && opened.error == ERROR_SHARING_VIOLATION) {
            os.pause(kRetryPause);
            opened = openInFolder(entry.held.back().get(), entry.name, kDeleteAccess, 0, options);
        }
        if (!opened.handle) {
            kept = opened.deletePending ? KeepReason::deletePending : reasonFor(opened.error);
            return {};
        }
        // Another entry put under the name since it was judged: judge that one another time.
        const auto now = factsOf(opened.handle.get());
        if (!now || now->identity != facts.identity) {
            kept = KeepReason::tooYoung;
            return {};
        }
        return std::move(opened.handle);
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

Removal Win32OsServices::deleteFile(std::string_view path)
{
    const auto entry = d->root.locate(path);
    if (!entry)
        return Removal::leftAlone();
    KeepReason kept = KeepReason::none;
    const auto facts = d->judge(*entry, false, kept);
    if (!facts)
        return Removal::keptFor(kept);
    const UniqueHandle target = d->openToDelete(*entry, *facts, FILE_NON_DIRECTORY_FILE, *this, kept);
    if (!target)
        return Removal::keptFor(kept);
    // A read-only file goes as it is where Windows can ignore the bit, and
    // elsewhere loses it for the delete and gets it back if it stays.
    const DWORD error = d->rules.dryRun ? probeDelete(target.get()) : deleteThroughHandle(target.get(), *facts);
    if (error != ERROR_SUCCESS)
        return Removal::keptFor(reasonFor(error, true));
    // The bytes are freed only with the data's last name.
    return Removal::went(facts->links > 1 ? 0 : facts->size);
}

Removal Win32OsServices::removeFolder(std::string_view path)
{
    if (d->rules.dryRun)
        return Removal::leftAlone();
    const auto entry = d->root.locate(path);
    if (!entry)
        return Removal::leftAlone();
    KeepReason kept = KeepReason::none;
    const auto facts = d->judge(*entry, true, kept);
    if (!facts)
        return Removal::keptFor(kept);
    const UniqueHandle target = d->openToDelete(*entry, *facts, FILE_DIRECTORY_FILE, *this, kept);
    if (!target)
        return Removal::keptFor(kept);
    // Removes only an empty folder, or a junction or link as such.
    const DWORD error = deleteThroughHandle(target.get(), *facts);
    if (error == ERROR_SUCCESS)
        return Removal::went(0);
    // Not empty: nothing to report.
    if (error != ERROR_DIR_NOT_EMPTY)
        return Removal::keptFor(reasonFor(error, true));
    return Removal::leftAlone();
}

std::string Win32OsServices::tempPath() { return d->root.path(); }

void Win32OsServices::pause(std::chrono::milliseconds duration)
{
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(duration.count(), 0, INFINITE - 1);
    ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace belmarin
