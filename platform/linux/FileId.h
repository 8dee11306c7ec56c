// Names one file on the machine whatever path leads to it.
#pragma once

#include <sys/types.h>

#include <compare>

namespace belmarin {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileId &) const = default;
};

}  // namespace belmarin
