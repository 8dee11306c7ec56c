// One folder of a walk: where it is opened from, and its entries as read at
// one time. The walk's own thread and the one reading ahead of it (see
// FolderLookAhead.h) both read folders this way.
#pragma once

#include "platform/FolderTable.h"
#include "platform/OsServices.h"
#include "platform/linux/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// A folder to read, and how to reach it.
struct FolderToRead {
    std::uint64_t table = 0;  // the identity of the folder table naming it
    FolderId folder = kNoFolder;
    // The folder that holds it, when held open: it is opened from there by name.
    std::shared_ptr<const UniqueFd> parent;
    bool belowTemp = false;  // with a parent: whether the parent lies below the temporary folder
    std::string name;        // with a parent: its name there
    std::string path;        // without one: its full path, opened from the top
    // The walk's wildcard and mask, to look its entries up ahead of the walk.
    std::string wildcard;
    std::uint32_t mask = 0;
};

// What the walk's wildcard and mask made of one entry looked up ahead.
struct LookedUp {
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
    bool sent = false;  // false when it was let through by neither, or vanished
};

// The entries of one folder as read at one time, and the folder held open to
// look them up in.
struct FolderRead {
    std::uint64_t table = 0;
    FolderId folder = kNoFolder;
    FolderListing outcome = FolderListing::read;
    // None when the folder could not be opened, or was read ahead and holds
    // no subfolder to open from it.
    UniqueFd fd;
    bool belowTemp = false;      // reached below the temporary folder
    bool hasSubfolders = false;  // other than "." and ".."
    std::string entries;         // each name, a NUL, and its DT_ type
    bool whole = true;           // entries holds every name read
    // Read ahead of the walk: each entry's type is known (DT_DIR for every
    // folder), and `lookedUp` holds each entry of `entries`, in its order,
    // as the wildcard and mask below take it. Such a folder of too many
    // names to keep is read again by the walk.
    bool readAhead = false;
    std::vector<LookedUp> lookedUp;
    std::string lookedUpWildcard;
    std::uint32_t lookedUpMask = 0;

    // Calls `visit(name, type)` for every entry; `name` ends with a NUL.
    template <typename Visit>
    void forEach(const Visit &visit) const
    {
        std::string_view rest = entries;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\0');
            const auto type = static_cast<unsigned char>(rest[end + 1]);
            visit(rest.substr(0, end), type);
            rest.remove_prefix(end + 2);
        }
    }

    // The memory its names and lookups take.
    std::size_t bytes() const { return entries.size() + lookedUp.size() * sizeof(LookedUp); }
};

}  // namespace belmarin
