// The reading side of the Windows services: folders listed for the finder,
// below the temporary folder only through handles held from it down, and
// what the last listing found when a folder could not be read.
#pragma once

#include "platform/FolderTable.h"
#include "platform/OsServices.h"
#include "platform/win32/Win32FolderRecords.h"
#include "platform/win32/Win32Owner.h"
#include "platform/win32/Win32TempRoot.h"

#include <string_view>

namespace belmarin {

class Win32FolderListings {
public:
    explicit Win32FolderListings(const Win32TempRoot &root) : root_(root) {}

    // As OsServices::enumerateFolder() and enumerateFolderSubfolders().
    // Windows lists a folder by its path, built here from the walk's table.
    FolderListing entriesOf(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                            std::uint32_t mask, const EntrySink &sink);
    FolderListing subfoldersOf(const FolderTable &folders, FolderId folder, const NameSink &sink);

private:
    // Reads `folder`, below the temporary folder only when no reparse point
    // stands on the way, held meanwhile, "." and ".." left out.
    FolderListing read(std::string_view folder, const FindDataSink &visit);
    // How a read ended: `error` is why it could not be read, ERROR_SUCCESS
    // when it was.
    FolderListing outcomeOf(std::string_view folder, DWORD error);

    const Win32TempRoot &root_;
    Win32Account account_;
};

}  // namespace belmarin
