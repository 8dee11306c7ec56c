/*
 * Puts the OsServices interface onto Windows pieces. Impl owns the temporary-folder root, the
 * listings reading through it, and the account used by deletes. Every call is handed to one of
 * these. lastUse() turns FILETIME ticks into system_clock time, and pause() sleeps for a bounded
 * time.
 */
#include "platform/win32/Win32OsServices.h"

#include "platform/win32/Win32DeleteJudge.h"
#include "platform/win32/Win32Deletes.h"
#include "platform/win32/Win32FolderListings.h"
#include "platform/win32/Win32TempRoot.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace belmarin {

struct Win32OsServices::Impl {
    explicit Impl(const std::wstring &tempFolder) : root(tempFolder) {}

    // `root` must be declared before `listings`, since `listings` holds a reference to it and
    // members are built in declaration order.
    Win32TempRoot root;
    Win32FolderListings listings{root};
    Win32Account account;  // whose entries the deletes may change
};

// A given folder is passed to givenTempFolder(); otherwise systemTempFolder() picks the folder
// once.
Win32OsServices::Win32OsServices(const std::optional<std::string> &tempFolder)
    : d(std::make_unique<Impl>(tempFolder ? givenTempFolder(toWide(*tempFolder)) : systemTempFolder()))
{
}
Win32OsServices::~Win32OsServices() = default;

FolderListing Win32OsServices::enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                               std::uint32_t mask, const EntrySink &sink)
{
    return d->listings.entriesOf(folders, folder, wildcard, mask, sink);
}

FolderListing Win32OsServices::enumerateFolderSubfolders(const FolderTable &folders, FolderId folder,
                                                         const NameSink &sink)
{
    return d->listings.subfoldersOf(folders, folder, sink);
}

std::unique_ptr<Deletes> Win32OsServices::prepareDeletes(const DeleteRules &rules)
{
    // Each call builds a new judge from the shared root and account plus these rules.
    return std::make_unique<Win32Deletes>(Win32DeleteJudge(d->root, d->account, rules), *this);
}

std::optional<std::chrono::system_clock::time_point> Win32OsServices::lastUse(std::string_view path)
{
    // FILETIME counts 100 ns from 1601; the system clock, from 1970.
    constexpr std::uint64_t kTicksBefore1970 = 116'444'736'000'000'000;
    const std::optional<std::uint64_t> ticks = newestTime(d->root, path);
    if (!ticks)
        return std::nullopt;
    // Kept within what a clock of nanoseconds holds (the year 2262).
    constexpr std::uint64_t kLatest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 100;
    // A time before 1970 becomes the epoch, and the cap keeps ticks × 100 nanoseconds within
    // int64. For example, ticks = kTicksBefore1970 + 10,000,000 gives one second after 1970.
    const std::uint64_t since1970 =
        std::min(*ticks > kTicksBefore1970 ? *ticks - kTicksBefore1970 : std::uint64_t{0}, kLatest);
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(Ticks(static_cast<std::int64_t>(since1970))));
}

std::optional<std::uint64_t> Win32OsServices::fileSystemSize()
{
    ULARGE_INTEGER total{};
    // The result is the total size in bytes of the volume holding the temporary folder, not its
    // free space.
    if (d->root.path().empty() || !::GetDiskFreeSpaceExW(toWide(d->root.path()).c_str(), nullptr, &total, nullptr))
        return std::nullopt;
    return total.QuadPart;
}

std::string Win32OsServices::tempPath() { return d->root.path(); }

TempFolderRefusal Win32OsServices::tempFolderRefusal() { return d->root.refusal(); }

void Win32OsServices::pause(std::chrono::milliseconds duration)
{
    // Negative waits become 0. The cap stops just below INFINITE, because Sleep(INFINITE) would
    // never return.
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(duration.count(), 0, INFINITE - 1);
    ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace belmarin
