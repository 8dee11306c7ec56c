// What a folder entry looks like to the program: its attribute word and size,
// worked out from what the file system says about it.
#pragma once

#include "platform/OsServices.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace belmarin {

// The attribute word of the entry `name` whose (not followed) status is `status`.
std::uint32_t attributesOf(std::string_view name, const struct stat &status);

// Bytes the entry holds: a regular file's length, 0 for anything else.
std::uint64_t sizeOf(const struct stat &status);

// An entry's status, not following a link, and the mount it lies on.
struct EntryStatus {
    struct stat status {};
    std::optional<std::uint64_t> mountId;  // where the kernel tells it
    // When it was made, where the file system tells: an inode number used
    // again for a new entry comes with a new birth time.
    std::optional<std::pair<std::int64_t, std::uint32_t>> born;
};

// Looks `name` up in `folder` in one call, without following a link or
// triggering an automount; an empty name looks up `folder` itself. Nothing,
// with errno set, when it cannot.
std::optional<EntryStatus> lookUp(int folder, const char *name);

}  // namespace belmarin
