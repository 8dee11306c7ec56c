// A picture of the files that running programs are using. Deleting such a file
// here would succeed and leave the program holding a file nobody can see;
// the cleaner leaves it alone instead, as it would have to elsewhere.
#pragma once

#include "platform/FileId.h"
#include "platform/OsServices.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// The file a line of /proc/locks names, such as
// "1: POSIX  ADVISORY  WRITE 1234 fd:01:123456 0 EOF".
std::optional<FileId> lockedFileOf(std::string_view line);

// Where a picture looks, beyond /proc. Tests bring their own.
struct PictureSources {
    // tmpfiles.d folders, an earlier one's file overriding a later one's file
    // of the same name.
    std::vector<std::string> tmpfilesFolders{"/etc/tmpfiles.d", "/run/tmpfiles.d", "/usr/local/lib/tmpfiles.d",
                                             "/usr/lib/tmpfiles.d"};
};

// An entry below the temporary folder as the services see it when they are
// about to change it.
struct EntryFacts {
    int parent;                 // the folder that holds it, open
    std::string_view name;      // its name in that folder
    std::string_view relative;  // its path below the temporary folder, no leading separator
    const struct stat &status;  // looked up just now, not following a link
};

class InUseFiles {
public:
    // Files held open or mapped by any process this one may look at, files
    // locked by any process (the lock table shows other users' too), and the
    // files of bound local sockets. `tempFolder` is the temporary folder's
    // path as configured (it may end with separators).
    static InUseFiles takePicture(std::string_view tempFolder = {}, const PictureSources &sources = {});

    // Why a file must stay, or KeepReason::none when the picture has nothing
    // against deleting it.
    KeepReason judgeFile(const EntryFacts &entry) const;
    // Why a folder must stay even when it is empty, or KeepReason::none.
    KeepReason judgeFolder(const EntryFacts &entry) const;

    // False when the picture could not be taken: then nothing may be deleted.
    bool complete() const { return complete_; }
    std::chrono::steady_clock::time_point takenAt() const { return takenAt_; }

    bool contains(const struct stat &status) const;

private:
    std::vector<FileId> ids_;  // sorted, no duplicates
    // When the socket table cannot be read, no socket is known to be free.
    bool everySocketLive_ = false;
    bool complete_ = true;
    std::chrono::steady_clock::time_point takenAt_ = std::chrono::steady_clock::now();
};

}  // namespace belmarin
