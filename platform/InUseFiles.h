// A picture of the files that running programs are using. Deleting such a file
// here would succeed and leave the program holding a file nobody can see;
// the cleaner leaves it alone instead, as it would have to elsewhere.
#pragma once

#include "platform/FileId.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <vector>

namespace belmarin {

// The file a line of /proc/locks names, such as
// "1: POSIX  ADVISORY  WRITE 1234 fd:01:123456 0 EOF".
std::optional<FileId> lockedFileOf(std::string_view line);

class InUseFiles {
public:
    // Files held open or mapped by any process this one may look at, files
    // locked by any process (the lock table shows other users' too), and the
    // files of bound local sockets.
    static InUseFiles takePicture();

    bool contains(const struct stat &status) const;

private:
    std::vector<FileId> ids_;  // sorted, no duplicates
    // When the socket table cannot be read, no socket is known to be free.
    bool everySocketLive_ = false;
};

}  // namespace belmarin
