// The facts a delete on Windows is judged by, read through a handle that does
// not open the entry's data, and the delete itself, made through a handle.
#pragma once

#include "platform/win32/Win32ProtectedFolders.h"

#include <windows.h>

#include <cstdint>
#include <optional>

namespace belmarin {

// When an entry's contents and its status were last changed, in FILETIME
// ticks. Every change to a folder's entries changes both.
struct ChangeTimes {
    std::uint64_t write = 0;
    std::uint64_t change = 0;
    std::uint64_t newest() const { return write > change ? write : change; }
    bool operator==(const ChangeTimes &) const = default;
};

struct EntryFacts {
    DWORD attributes = 0;
    DWORD reparseTag = 0;         // 0 unless FILE_ATTRIBUTE_REPARSE_POINT is set
    std::uint64_t size = 0;
    DWORD links = 1;              // names the data has
    ChangeTimes changed;
    std::uint64_t created = 0;     // FILETIME ticks
    std::uint64_t newestTime = 0;  // the newest of write, change and creation
    FolderIdentity identity;
};

std::optional<EntryFacts> factsOf(HANDLE entry);

// Its data lives elsewhere (cloud, offline, recalled on access) or it is a
// reparse point other than a junction or a symbolic link: opening it could
// download it, and removing it could reach beyond this machine.
bool isPlaceholder(const EntryFacts &facts);

// A junction that mounts a volume rather than leading to a folder.
bool isMountedVolume(HANDLE entry, const EntryFacts &facts);

// Deletes the entry behind `entry` (opened with DELETE and
// FILE_WRITE_ATTRIBUTES) through the handle: its name goes at once where the
// volume allows, and a read-only file goes without its attributes being
// changed; where Windows is too old for that, they are reset and put back if
// the delete fails. ERROR_SUCCESS, or why not.
DWORD deleteThroughHandle(HANDLE entry, const EntryFacts &facts);

}  // namespace belmarin
