// A picture of the files that running programs are using. Deleting such a file
// here would succeed and leave the program holding a file nobody can see;
// the cleaner leaves it alone instead, as it would have to elsewhere.
#pragma once

#include "platform/FileId.h"

#include <sys/stat.h>

#include <vector>

namespace belmarin {

class InUseFiles {
public:
    // Files held open or mapped by any process this one may look at, and the
    // files of bound local sockets. A lock needs an open descriptor or a
    // mapping, so a locked file is among them.
    static InUseFiles takePicture();

    bool contains(const struct stat &status) const;

private:
    std::vector<FileId> ids_;  // sorted, no duplicates
};

}  // namespace belmarin
