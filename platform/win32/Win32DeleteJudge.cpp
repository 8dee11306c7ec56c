#include "platform/win32/Win32DeleteJudge.h"

#include "platform/win32/Win32FolderRecords.h"

#include <chrono>

namespace belmarin {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns

std::uint64_t ticksOf(const FILETIME &time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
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

KeepReason reasonFor(const OpenedEntry &failed)
{
    return failed.deletePending ? KeepReason::deletePending : reasonFor(failed.error);
}

// Opens for DELETE with no sharing at all, which fails while any other
// program has the entry open, whatever it shares. An antivirus scanner holds
// a new file for a moment: one short pause, then one more try.
constexpr ACCESS_MASK kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr std::chrono::milliseconds kRetryPause{50};

// Only looks: shares everything, so no other program is disturbed.
constexpr ACCESS_MASK kLookAccess = FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::optional<std::uint64_t> newestTime(const Win32TempRoot &root, std::string_view path)
{
    const auto entry = root.locate(path);
    if (!entry)
        return std::nullopt;
    const OpenedEntry look = openInFolder(entry->held.back().get(), entry->name, kLookAccess, kShareAll);
    const auto facts = look.handle ? factsOf(look.handle.get()) : std::nullopt;
    if (!facts)
        return std::nullopt;
    return facts->newestTime;
}

bool Win32DeleteJudge::tooYoung(std::uint64_t changed) const
{
    if (rules_.minimumAge.count() <= 0)
        return false;
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    const std::uint64_t now = ticksOf(nowTime);
    const auto seconds = static_cast<std::uint64_t>(rules_.minimumAge.count());
    const std::uint64_t age = seconds > now / kTicksPerSecond ? now : seconds * kTicksPerSecond;
    return changed > now - age;
}

std::optional<EntryFacts> Win32DeleteJudge::judge(const Win32TempRoot::Entry &entry, bool folder,
                                                  KeepReason &kept) const
{
    const OpenedEntry look = openInFolder(entry.held.back().get(), entry.name, kLookAccess, kShareAll);
    if (!look.handle) {
        kept = reasonFor(look);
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
    else if (!account_.owns(look.handle.get()))
        kept = KeepReason::notOwned;
    else if (isFolder && isMountedVolume(look.handle.get(), *facts))
        kept = KeepReason::mountPoint;
    else if (!isFolder && tooYoung(facts->newestTime))
        kept = KeepReason::tooYoung;
    if (kept != KeepReason::none)
        return std::nullopt;
    return facts;
}

OpenedEntry Win32DeleteJudge::openWithRetry(const Win32TempRoot::Entry &entry, ACCESS_MASK access, ULONG options,
                                            OsServices &os) const
{
    OpenedEntry opened = openInFolder(entry.held.back().get(), entry.name, access, 0, options);
    if (!opened.handle && opened.error == ERROR_SHARING_VIOLATION) {
        os.pause(kRetryPause);
        opened = openInFolder(entry.held.back().get(), entry.name, access, 0, options);
    }
    return opened;
}

std::optional<Win32DeleteJudge::Target> Win32DeleteJudge::openToDelete(const Win32TempRoot::Entry &entry,
                                                                      const EntryFacts &judged, bool folder,
                                                                      OsServices &os, KeepReason &kept) const
{
    const ULONG options = folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE;
    OpenedEntry opened;
    if (rules_.dryRun && !folder) {
        // A dry run marks nothing for deletion. Windows will not open a
        // running program's image for writing either, so asking for write
        // access tells one without changing anything; where writing is
        // refused (a read-only file) that cannot be told.
        opened = openWithRetry(entry, kDeleteAccess | FILE_WRITE_DATA, options, os);
        if (!opened.handle && opened.error == ERROR_ACCESS_DENIED)
            opened = openWithRetry(entry, kDeleteAccess, options, os);
    } else {
        opened = openWithRetry(entry, kDeleteAccess, options, os);
    }
    if (!opened.handle) {
        kept = reasonFor(opened);
        return std::nullopt;
    }
    const auto facts = factsOf(opened.handle.get());
    if (!facts || facts->identity != judged.identity) {
        // Another entry put under the name since it was judged: judge that one another time.
        kept = KeepReason::tooYoung;
        return std::nullopt;
    }
    // Written between the look and this open: nobody can change it now, so
    // its times are judged again here.
    if (!folder && tooYoung(facts->newestTime)) {
        kept = KeepReason::tooYoung;
        return std::nullopt;
    }
    return Target{std::move(opened.handle), *facts};
}

Removal Win32DeleteJudge::youngFolder(const Win32TempRoot::Entry &entry) const
{
    return emptyButForWhatWouldGo(entry) ? Removal::keptFor(KeepReason::tooYoung) : Removal::leftAlone();
}

bool Win32DeleteJudge::emptyButForWhatWouldGo(const Win32TempRoot::Entry &entry) const
{
    const OpenedEntry folder = openInFolder(entry.held.back().get(), entry.name,
                                            FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll,
                                            FILE_DIRECTORY_FILE);
    const auto facts = folder.handle ? factsOf(folder.handle.get()) : std::nullopt;
    if (!facts)
        return false;
    return holdsOnly(folder.handle.get(), [&](std::wstring_view name) {
        return notes_->namesWouldGo.contains({facts->identity, std::wstring(name)});
    });
}

std::uint64_t Win32DeleteJudge::noteWouldGo(const Win32TempRoot::Entry &entry, const EntryFacts &facts)
{
    const auto folder = factsOf(entry.held.back().get());
    if (!folder || !notes_->namesWouldGo.emplace(folder->identity, entry.name).second)
        return 0;  // a name judged twice goes once
    DWORD &gone = notes_->linksWouldGo[facts.identity];
    ++gone;
    return gone >= facts.links ? facts.size : 0;
}

Removal Win32DeleteJudge::deleteFile(std::string_view path, OsServices &os)
{
    const auto entry = root_.locate(path);
    if (!entry)
        return Removal::leftAlone();
    KeepReason kept = KeepReason::none;
    const auto judged = judge(*entry, false, kept);
    if (!judged)
        return Removal::keptFor(kept);
    auto target = openToDelete(*entry, *judged, false, os, kept);
    if (!target)
        return Removal::keptFor(kept);
    if (rules_.dryRun)
        return Removal::went(noteWouldGo(*entry, target->facts));
    // A read-only file goes as it is where Windows can ignore the bit, and
    // elsewhere loses it for the delete and gets it back if it stays.
    notes_->changedFolders.noteBefore(entry->held.back().get());
    const DWORD error = deleteThroughHandle(target->handle.get(), target->facts);
    target->handle.reset();  // the name goes with the handle
    notes_->changedFolders.noteAfter(entry->held.back().get());
    if (error != ERROR_SUCCESS)
        return Removal::keptFor(reasonFor(error, true));
    // The bytes are freed only with the data's last name.
    return Removal::went(target->facts.links > 1 ? 0 : target->facts.size);
}

Removal Win32DeleteJudge::removeFolder(std::string_view path, OsServices &os)
{
    const auto entry = root_.locate(path);
    if (!entry)
        return Removal::leftAlone();
    KeepReason kept = KeepReason::none;
    const auto judged = judge(*entry, true, kept);
    if (!judged)
        return Removal::keptFor(kept);
    // Only its changes tell a folder's age, and this clean's own do not
    // count. A folder that still holds entries stays anyway: its age is then
    // no reason to give.
    if (tooYoung(notes_->changedFolders.lastChange(*judged)))
        return youngFolder(*entry);
    auto target = openToDelete(*entry, *judged, true, os, kept);
    if (!target)
        return Removal::keptFor(kept);
    // Changed between the look and this open: judged again by its times now.
    if (tooYoung(notes_->changedFolders.lastChange(target->facts))) {
        target->handle.reset();
        return youngFolder(*entry);
    }
    // A dry run promises the folder that would be empty once what it would
    // delete was gone, and marks nothing for deletion.
    if (rules_.dryRun) {
        target->handle.reset();
        if (!emptyButForWhatWouldGo(*entry))
            return Removal::leftAlone();
        noteWouldGo(*entry, target->facts);
        return Removal::went(0);
    }
    // Removes only an empty folder, or a junction or link as such.
    notes_->changedFolders.noteBefore(entry->held.back().get());
    const DWORD error = deleteThroughHandle(target->handle.get(), target->facts);
    target->handle.reset();
    notes_->changedFolders.noteAfter(entry->held.back().get());
    if (error == ERROR_SUCCESS)
        return Removal::went(0);
    // Not empty: nothing to report.
    if (error != ERROR_DIR_NOT_EMPTY)
        return Removal::keptFor(reasonFor(error, true));
    return Removal::leftAlone();
}

}  // namespace belmarin
