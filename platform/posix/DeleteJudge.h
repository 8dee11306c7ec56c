// The changing side of the POSIX services: each delete or folder removal
// below the temporary folder judged just before it is made, against a
// picture of what is in use at most about a second old and the rules of the
// clean, and made only on evidence taken at the change itself.
#pragma once

#include "platform/OsServices.h"
#include "platform/posix/FileId.h"
#include "platform/posix/linux-use/InUseFiles.h"
#include "platform/posix/TempRoot.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace belmarin {

class FileLease;

class DeleteJudge {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    // `now` tells the time entries' ages are told against, `monotonicNow`
    // the time a picture's age is.
    DeleteJudge(TempRoot &root, PictureSources sources, Clock now, MonotonicClock monotonicNow);

    // As OsServices::prepareDeletes(): a fresh picture and new rules.
    bool prepare(const DeleteRules &rules);
    Removal deleteFile(std::string_view path);
    Removal removeFolder(std::string_view path);

private:
    // The last change of a folder before this clean first changed it, with
    // the folder's birth time: a folder emptied by the clean is as old as it
    // was then, but a new folder that got the same inode number is not that
    // folder.
    struct ChangedBefore {
        std::int64_t changed;
        std::pair<std::int64_t, std::uint32_t> born;
    };

    InUseFiles takePicture();
    // The latest picture, taken again when it is too old to trust.
    const InUseFiles &freshPicture();
    // Why the entry looked up as `found` must stay, before any change to it,
    // in the order: another mount, another user's, what is in use.
    KeepReason judge(const TempRoot::Entry &entry, std::string_view path, const EntryStatus &found);
    // What shows that nobody uses the entry about to be deleted, taken at the
    // delete itself: a lease for a regular file (held in `lease` until the
    // unlink), a refused connection for a socket. Without it the entry stays
    // with its reason, or with none when the name no longer leads to it.
    std::optional<Removal> findEvidence(const TempRoot::Entry &entry, const struct stat &status,
                                        std::optional<FileLease> &lease);
    // Without a sight of every process, an entry nothing else vouches for
    // goes only when it has not changed for the minimum age.
    KeepReason unlessUnchanged(std::int64_t changed) const;
    std::int64_t secondsNow() const;
    // Notes the last change of the folder holding `entry` before this clean
    // first changes it.
    void noteParentBeforeChange(const TempRoot::Entry &entry);
    // A folder's last change, as it was before this clean changed it.
    std::int64_t folderChange(const EntryStatus &found) const;
    // Only the running user's own entries are changed, root included: what
    // other users keep in a shared folder is theirs, even where we could
    // remove it.
    bool ownedByUser(const struct stat &status) const { return status.st_uid == user_; }

    TempRoot &root_;
    PictureSources sources_;
    Clock now_;
    MonotonicClock monotonicNow_;
    const uid_t user_;
    // Read once per clean: the tmpfiles.d rules, and the boot id and host
    // name they may name, do not change while it runs.
    std::shared_ptr<const TmpfilesRules> systemRules_;
    std::optional<InUseFiles> inUse_;
    std::map<FileId, ChangedBefore> folderChangedBefore_;
    // The parent folder noted last, so that it is looked up once for all its entries.
    std::pair<int, std::uint64_t> notedParent_{-1, 0};
    DeleteRules rules_;
    // When a picture was last taken again for an entry newer than it.
    std::optional<std::chrono::steady_clock::time_point> lastRetake_;
};

}  // namespace belmarin
