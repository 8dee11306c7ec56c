// The reading side of the Windows services: folders listed for the finder,
// below the temporary folder only through handles held from it down, and
// what the last listing found when a folder could not be read.
#pragma once

#include "platform/OsServices.h"
#include "platform/win32/Win32FolderRecords.h"
#include "platform/win32/Win32Owner.h"
#include "platform/win32/Win32TempRoot.h"

#include <string_view>

namespace belmarin {

class Win32FolderListings {
public:
    explicit Win32FolderListings(const Win32TempRoot &root) : root_(root) {}

    // As OsServices::enumerate() and enumerateSubfolders().
    void enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask, const EntrySink &sink);
    void enumerateSubfolders(std::string_view folder, const NameSink &sink);

    // As OsServices::lastFolderUnreadable() and lastUnreadableIsOthers().
    bool lastUnreadable() const { return lastUnreadable_; }
    bool lastUnreadableIsOthers() const { return lastUnreadableIsOthers_; }

private:
    // Reads `folder`, below the temporary folder only when no reparse point
    // stands on the way, held meanwhile; notes whether it was refused.
    void read(std::string_view folder, const FindDataSink &visit);
    // Notes how the latest read ended: `error` is why it could not be read,
    // ERROR_SUCCESS when it was.
    void noteRead(std::string_view folder, DWORD error);

    const Win32TempRoot &root_;
    Win32Account account_;
    bool lastUnreadable_ = false;
    bool lastUnreadableIsOthers_ = false;
};

}  // namespace belmarin
