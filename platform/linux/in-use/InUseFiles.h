// A picture of the files that running programs are using. Deleting such a file
// here would succeed and leave the program holding a file nobody can see;
// the cleaner leaves it alone instead, as it would have to elsewhere.
#pragma once

#include "platform/linux/FileId.h"
#include "platform/linux/in-use/ProcessTable.h"
#include "platform/OsServices.h"
#include "platform/linux/in-use/TmpfilesRules.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// When an entry was made (seconds, nanoseconds), as a file system tells it.
using BirthTime = std::pair<std::int64_t, std::uint32_t>;

class InUseFiles {
public:
    // Files held open or mapped by any task of any process this one may look
    // at, and the files their environment names; their working and root
    // folders; what their inotify descriptors watch; files locked by any
    // process (the lock table shows other users' too); the files of bound
    // local sockets in every network namespace that can be entered; what is
    // mounted, or mounted on, in every mount namespace in sight; and the
    // system's own exclusions. Processes it may not look at are counted. `tempFolder` is
    // the temporary folder's path as configured (it may end with separators).
    // It reads a few small files per process, so that it can be taken again
    // every second of a long clean.
    static InUseFiles takePicture(std::string_view tempFolder = {}, const PictureSources &sources = {});
    // The same with the system's exclusions read before, by systemRules():
    // they do not change during a clean.
    static InUseFiles takePicture(std::string_view tempFolder, std::shared_ptr<const TmpfilesRules> rules,
                                  const EnvironmentLimits &limits = {});
    static std::shared_ptr<const TmpfilesRules> systemRules(std::string_view tempFolder,
                                                            const PictureSources &sources = {});

    // Why a file must stay, or KeepReason::none when the picture has nothing
    // against deleting it.
    KeepReason judgeFile(const EntryFacts &entry) const;
    // Why a folder must stay even when it is empty, or KeepReason::none.
    KeepReason judgeFolder(const EntryFacts &entry) const;

    // False when the picture could not be taken: then nothing may be deleted.
    bool complete() const { return complete_; }
    // False when some processes could not be looked at (another user's, or
    // one that hides its descriptors): then only what a lease or a probe
    // vouches for, or what has not changed for the minimum age, may go.
    bool seesEveryProcess() const { return unreadableProcesses_ == 0; }
    // When the picture was finished: a slow one is not older at birth.
    std::chrono::steady_clock::time_point takenAt() const { return takenAt_; }

    // How many processes the picture looked at.
    std::size_t processesSeen() const { return processesSeen_; }

    // Whether an entry made at `born` may be newer than this picture. Then what
    // the picture saw under the entry's inode number may have been another
    // file, since deleted, whose number the file system gave out again. One
    // born in the clock tick the picture began in may be either, and counts
    // as newer: a finer start would pass over a file made later in that tick.
    bool mayPredate(const BirthTime &born) const { return born >= begunOnWallClock_; }

    // Held open, mapped, locked or bound, whatever its name.
    bool contains(const struct stat &status) const;

private:
    void fill(std::string_view tempFolder, const EnvironmentLimits &limits);
    bool isNamed(std::string_view relative) const;
    bool isLiveCredentialCache(const EntryFacts &entry) const;

    std::vector<FileId> ids_;  // sorted, no duplicates
    // On overlayfs: inodes of mapped and locked files, whose device there may
    // be a layer's rather than the overlay's. On overlayfs and btrfs: inodes
    // inotify watches, named with the file system's device.
    std::vector<ino_t> inodes_;
    // On overlayfs and btrfs: inodes of bound sockets, which the socket table
    // names with the file system's device (on btrfs only those of the
    // temporary folder's file system). They match socket files only.
    std::vector<ino_t> socketInodes_;
    // Below the temporary folder, sorted: files named by an environment, files
    // mapped (on overlayfs), and what a mount uses in any namespace.
    std::vector<std::string> namedEntries_;
    std::shared_ptr<const TmpfilesRules> tmpfiles_;
    std::vector<uid_t> users_;  // sorted, no duplicates: those with a process in sight
    // When a socket table cannot be read, no socket is known to be free.
    bool everySocketLive_ = false;
    bool complete_ = true;
    std::size_t processesSeen_ = 0;
    std::size_t unreadableProcesses_ = 0;
    std::chrono::steady_clock::time_point takenAt_;
    // File systems stamp births with this coarse clock, or finer: never
    // earlier than it read when the picture began.
    BirthTime begunOnWallClock_;
};

}  // namespace belmarin
