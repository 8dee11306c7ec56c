// Owns an open directory stream.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <dirent.h>

#include <memory>

namespace belmarin {

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Reads the entries of the folder `folder` is open on; the stream takes the
// descriptor over. Null when `folder` is invalid.
inline DirHandle readFolder(UniqueFd folder)
{
    if (!folder)
        return nullptr;
    DirHandle dir(::fdopendir(folder.get()));
    if (dir)
        folder.release();
    return dir;
}

}  // namespace belmarin
