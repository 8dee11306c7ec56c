// The files and folders an inotify descriptor watches, as its fdinfo shows
// them. A watch holds no descriptor on what it watches: a folder removed
// under it silently ends the watch, so a watched folder counts as in use.
#pragma once

#include "platform/linux/FileId.h"

#include <string_view>
#include <vector>

namespace belmarin {

// Appends the file of every "inotify wd:1 ino:6d4 sdev:800001 ..." line of
// `fdinfo`. The device is the file system's: on btrfs stat gives a
// subvolume's instead, so there only the inode can be matched.
void appendWatchedFiles(std::string_view fdinfo, std::vector<FileId> &files);

}  // namespace belmarin
