// A write lease on a file about to be deleted. The kernel grants one only
// while no other descriptor or mapping refers to the file, in any process of
// any user or namespace, even those whose descriptors cannot be looked at;
// and while it is held, anyone else's open waits. A file unlinked under the
// lease was therefore in use by nobody, with no gap between check and unlink.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <sys/stat.h>

namespace belmarin {

class FileLease {
public:
    enum class State {
        held,         // nobody else has the file open or mapped
        inUse,        // someone else has it open or mapped, or holds a lease
        gone,         // the name no longer leads to the file looked up
        unavailable,  // no lease to be had here (file system, permission, settings)
    };

    // Opens `name` in `parent` (never through a link, never blocking, never
    // touching its access time; for reading, or for writing where the owner
    // may not read it) and asks for the lease when it is still the regular
    // file `expected` describes. Only for the caller's own files: O_NOATIME
    // is refused on anyone else's.
    FileLease(int parent, const char *name, const struct stat &expected);

    // Dropping the descriptor ends the lease.
    State state() const { return state_; }

private:
    UniqueFd file_;
    State state_ = State::unavailable;
};

}  // namespace belmarin
