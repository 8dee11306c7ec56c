#include "platform/win32/Win32OsServices.h"

#include "platform/win32/Win32FolderChanges.h"
#include "platform/win32/Win32FolderListing.h"
#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Open.h"
#include "platform/win32/Win32Owner.h"
#include "platform/win32/Win32Removal.h"
#include "platform/win32/Win32TempRoot.h"
#include "platform/win32/Win32Text.h"
#include "platform/Wildcard.h"

#include <windows.h>

#include <algorithm>
#include <set>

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
    explicit Impl(const std::wstring &tempFolder) : root(tempFolder) {}

    Win32TempRoot root;
    Win32Account account;
    DeleteRules rules;
    FolderChanges changedFolders;
    // In a dry run, the entries that would have gone.
    std::set<FolderIdentity> wouldGo;

    // Below the temporary folder the folder is read only when no reparse
    // point stands on the way, and is held meanwhile.
    void read(std::string_view folder, const FindDataSink &visit) const
    {
        if (!root.contains(folder)) {
            if (const std::wstring elsewhere = folderElsewhere(folder); !elsewhere.empty())
                forEachEntry(elsewhere, visit);
            return;
        }
        if (const auto held = root.holdFolder(folder))
            forEachEntryOf(held->held.back().get(), visit);
    }

    // Dated, in FILETIME ticks, less than the minimum age ago or later.
    bool tooYoung(std::uint64_t changed) const
    {
        if (rules.minimumAge.count() <= 0)
            return false;
        FILETIME nowTime{};
        ::GetSystemTimeAsFileTime(&nowTime);
        const std::uint64_t now = ticksOf(nowTime);
        const auto seconds = static_cast<std::uint64_t>(rules.minimumAge.count());
        const std::uint64_t age = seconds > now / kTicksPerSecond ? now : seconds * kTicksPerSecond;
        return changed > now - age;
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
        else if (!isFolder && tooYoung(facts->newestTime))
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

    // True when the folder `entry` names holds nothing, or in a dry run
    // nothing but entries that would have gone; false when it cannot be read.
    bool emptyButForWhatWouldGo(const Win32TempRoot::Entry &entry) const
    {
        const OpenedEntry folder =
            openInFolder(entry.held.back().get(), entry.name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll,
                         FILE_DIRECTORY_FILE);
        const auto facts = folder.handle ? factsOf(folder.handle.get()) : std::nullopt;
        if (!facts)
            return false;
        return holdsOnly(folder.handle.get(), [&](ULONGLONG fileId) {
            return wouldGo.contains(FolderIdentity{facts->identity.volume, fileId});
        });
    }
};

Win32OsServices::Win32OsServices(const std::optional<std::string> &tempFolder)
    : d(std::make_unique<Impl>(tempFolder ? givenTempFolder(toWide(*tempFolder)) : systemTempFolder()))
{
}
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
    d->changedFolders.forget();
    d->wouldGo.clear();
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
    UniqueHandle target = d->openToDelete(*entry, *facts, FILE_NON_DIRECTORY_FILE, *this, kept);
    if (!target)
        return Removal::keptFor(kept);
    DWORD error = ERROR_SUCCESS;
    if (d->rules.dryRun) {
        error = probeDelete(target.get());
        if (error == ERROR_SUCCESS)
            d->wouldGo.insert(facts->identity);
    } else {
        // A read-only file goes as it is where Windows can ignore the bit,
        // and elsewhere loses it for the delete and gets it back if it stays.
        d->changedFolders.noteBefore(entry->held.back().get());
        error = deleteThroughHandle(target.get(), *facts);
        target.reset();  // the name goes with the handle
        d->changedFolders.noteAfter(entry->held.back().get());
    }
    if (error != ERROR_SUCCESS)
        return Removal::keptFor(reasonFor(error, true));
    // The bytes are freed only with the data's last name.
    return Removal::went(facts->links > 1 ? 0 : facts->size);
}

Removal Win32OsServices::removeFolder(std::string_view path)
{
    const auto entry = d->root.locate(path);
    if (!entry)
        return Removal::leftAlone();
    KeepReason kept = KeepReason::none;
    const auto facts = d->judge(*entry, true, kept);
    if (!facts)
        return Removal::keptFor(kept);
    // Only its changes tell a folder's age, and this clean's own do not
    // count. A folder that still holds entries stays anyway: its age is then
    // no reason to give.
    if (d->tooYoung(d->changedFolders.lastChange(*facts)))
        return d->emptyButForWhatWouldGo(*entry) ? Removal::keptFor(KeepReason::tooYoung) : Removal::leftAlone();
    UniqueHandle target = d->openToDelete(*entry, *facts, FILE_DIRECTORY_FILE, *this, kept);
    if (!target)
        return Removal::keptFor(kept);
    // A dry run promises the folder that would be empty once what it would
    // delete was gone, and marks nothing for deletion.
    if (d->rules.dryRun) {
        target.reset();
        if (!d->emptyButForWhatWouldGo(*entry))
            return Removal::leftAlone();
        d->wouldGo.insert(facts->identity);
        return Removal::went(0);
    }
    // Removes only an empty folder, or a junction or link as such.
    d->changedFolders.noteBefore(entry->held.back().get());
    const DWORD error = deleteThroughHandle(target.get(), *facts);
    target.reset();
    d->changedFolders.noteAfter(entry->held.back().get());
    if (error == ERROR_SUCCESS)
        return Removal::went(0);
    // Not empty: nothing to report.
    if (error != ERROR_DIR_NOT_EMPTY)
        return Removal::keptFor(reasonFor(error, true));
    return Removal::leftAlone();
}

std::string Win32OsServices::tempPath() { return d->root.path(); }

TempFolderRefusal Win32OsServices::tempFolderRefusal() { return d->root.refusal(); }

void Win32OsServices::pause(std::chrono::milliseconds duration)
{
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(duration.count(), 0, INFINITE - 1);
    ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace belmarin
