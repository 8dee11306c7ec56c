/*
 * Lists folders for the finder in one of two ways. A folder below the temporary folder is read
 * through the handle chain that `root_` holds from the temporary folder down. Any other folder is
 * read by its full path. Both paths drop "." and ".." before the caller's filter sees an entry.
 * entriesOf() then applies the wildcard and the attribute mask, and subfoldersOf() keeps only real
 * directories. A read refused with access denied is reported as unreadable, and the folder's owner
 * decides whether it counts as someone else's.
 */
#include "platform/win32/Win32FolderListings.h"

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Text.h"
#include "platform/Wildcard.h"

namespace belmarin {

namespace {

// Directories report a size of 0 whatever the system records for them; files join the two 32-bit
// halves, so high 1 and low 5 give 4294967301.
std::uint64_t sizeOf(DWORD attributes, DWORD high, DWORD low)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// A folder outside the temporary folder, read as it stands.
std::wstring folderElsewhere(std::string_view folder)
{
    const std::wstring wide = toWide(folder);
    // The first call, given no buffer, returns the size needed including the terminator. The
    // second returns the length without it, so a result of `needed` or more means the buffer no
    // longer fits and the path is dropped as empty.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return {};
    full.resize(length);
    // Trailing separators are stripped down to three characters, so "C:\Temp\\" becomes "C:\Temp".
    // A bare "C:\" then loses its own separator and becomes "C:", since forEachEntry() appends
    // "\*" itself.
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    if (full.back() == L'\\')
        full.pop_back();  // a drive's root: the pattern adds the separator back
    return withLongPathPrefix(full);
}

// Opens the folder at `path` only to read its owner, sharing everything.
UniqueHandle openToReadOwner(std::string_view path)
{
    std::wstring wide = toWide(path);
    // Trailing separators are trimmed, keeping a root such as "C:\" whole. READ_CONTROL is what
    // the owner check needs. FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target.
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/'))
        wide.pop_back();
    return UniqueHandle(::CreateFileW(withLongPathPrefix(wide).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

FolderListing Win32FolderListings::read(std::string_view folder, const FindDataSink &visit)
{
    const auto unlessDots = [&visit](const WIN32_FIND_DATAW &data) {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..")
            visit(data);
    };
    DWORD error = ERROR_SUCCESS;
    // Below the temporary folder nothing is read by path. When holdFolder() fails it sets `error`,
    // and that error decides the outcome.
    if (!root_.contains(folder)) {
        const std::wstring elsewhere = folderElsewhere(folder);
        error = elsewhere.empty() ? ERROR_INVALID_NAME : forEachEntry(elsewhere, unlessDots);
    } else if (const auto held = root_.holdFolder(folder, error)) {
        // The last handle of the held chain is the folder being listed.
        forEachEntryOf(held->held.back().get(), unlessDots);
    }
    return outcomeOf(folder, error);
}

// Only ERROR_ACCESS_DENIED leads to an unreadable outcome; every other error, a missing folder
// included, is reported as read.
FolderListing Win32FolderListings::outcomeOf(std::string_view folder, DWORD error)
{
    // A folder the user may not list is there with entries unknown, not
    // empty; only its owner tells whose doing that is.
    if (error != ERROR_ACCESS_DENIED)
        return FolderListing::read;
    const UniqueHandle owned = openToReadOwner(folder);
    // othersUnreadable needs the owner both readable and not this account's. A folder that cannot
    // be opened, or whose owner check fails, is just unreadable.
    return owned && !account_.owns(owned.get()) ? FolderListing::othersUnreadable : FolderListing::unreadable;
}

FolderListing Win32FolderListings::entriesOf(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                             std::uint32_t mask, const EntrySink &sink)
{
    // Both patterns match every name, so the wildcard matcher is skipped for them.
    const bool everyName = wildcard == "*" || wildcard == "*.*";
    return read(folders.pathOf(folder), [&](const WIN32_FIND_DATAW &data) {
        const std::string name = toUtf8(data.cFileName);
        if (!everyName && !matchesWildcard(name, wildcard))
            return;
        const std::uint32_t attributes = data.dwFileAttributes;
        if (maskLetsThrough(attributes, mask))
            sink(DirEntry{name, attributes, sizeOf(attributes, data.nFileSizeHigh, data.nFileSizeLow)});
    });
}

FolderListing Win32FolderListings::subfoldersOf(const FolderTable &folders, FolderId folder, const NameSink &sink)
{
    return read(folders.pathOf(folder), [&](const WIN32_FIND_DATAW &data) {
        const DWORD attributes = data.dwFileAttributes;
        // Junctions and other reparse points are left out, so the walk never descends through
        // them.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            sink(toUtf8(data.cFileName));
    });
}

}  // namespace belmarin
