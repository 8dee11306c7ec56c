// The changing side of the Linux services: each delete or folder removal
// below the temporary folder judged just before it is made, against a
// picture of what is in use at most about a second old and the rules of the
// clean, and made only on evidence taken at the change itself.
#pragma once

#include "platform/OsServices.h"
#include "platform/linux/FileId.h"
#include "platform/linux/in-use/InUseFiles.h"
#include "platform/linux/TempRoot.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace belmarin {

class FileLease;

// While some processes cannot be looked at (another user's, as they always
// are to an ordinary user), a folder that changed this recently stays: one
// of them may be working in it. A folder out of sight longer than this goes;
// a file needs a lease, which sees every holder.
inline constexpr std::chrono::minutes kHiddenUseGrace{15};

class DeleteJudge {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    // A judge of a new clean, with nothing noted yet. `now` tells the time
    // entries' ages are told against, `monotonicNow` the time a picture's
    // age is.
    DeleteJudge(TempRoot &root, PictureSources sources, Clock now, MonotonicClock monotonicNow);
    // A judge that shares the other's picture, rules and notes of folders
    // changed, reaching entries through `root`: the other's own, to carry
    // on its clean under rules of its own prepare(), or a twin of it for
    // another thread, which is not prepared again. The deletes of the two are
    // judged as one judge's.
    DeleteJudge(TempRoot &root, const DeleteJudge &sharingWith);

    // As OsServices::prepareDeletes(), once before any delete: a fresh
    // picture, shared only when it is complete, and the rules. False when
    // it is not complete: such a judge is dropped unused.
    bool prepare(const DeleteRules &rules);
    // As Deleter::deleteFileIn() and removeFolder().
    Removal deleteFile(std::string_view folder, std::string_view name);
    Removal removeFolder(std::string_view path);

private:
    // The last change of a folder before this clean first changed it, with
    // the folder's birth time: a folder emptied by the clean is as old as it
    // was then, but a new folder that got the same inode number is not that
    // folder. The note stands only while the folder's status change is still
    // that of the clean's own latest change: anyone else's makes it as young
    // as that change.
    struct ChangedBefore {
        std::int64_t changed;
        std::pair<std::int64_t, std::uint32_t> born;
        std::optional<std::pair<std::int64_t, std::int64_t>> ownChange;  // status change, seconds and nanoseconds
    };
    // What the judges of one clean share, behind one lock.
    struct Shared {
        std::mutex lock;
        std::shared_ptr<const InUseFiles> inUse;
        // When a picture was last taken again for an entry newer than it.
        std::optional<std::chrono::steady_clock::time_point> lastRetake;
        std::map<FileId, ChangedBefore> folderChangedBefore;
        // In a dry run, the entries that would have gone: the files in the
        // order judged, sorted once the folders' turn comes, and the folders.
        std::vector<FileId> filesWouldGo;
        bool filesWouldGoSorted = false;
        std::vector<FileId> foldersWouldGo;
        // In a dry run, how many links of each file with more than one would
        // have gone: its data is freed with the last.
        std::map<FileId, nlink_t> linksWouldGo;
    };

    InUseFiles takePicture() const;
    // The latest picture, taken again when it is too old to trust.
    std::shared_ptr<const InUseFiles> freshPicture();
    // The latest picture as it is; null before the first.
    std::shared_ptr<const InUseFiles> currentPicture();
    // Why the entry looked up as `found` must stay, before any change to it,
    // in the order: another mount, another user's, what is in use.
    // `relative` is its path below the temporary folder.
    KeepReason judge(const TempRoot::Entry &entry, std::string_view relative, const EntryStatus &found);
    // What shows that nobody uses the entry about to be deleted, taken at the
    // delete itself: a lease for a regular file (held in `lease` until the
    // unlink), a refused connection for a socket. Without it the entry stays
    // with its reason, or with none when the name no longer leads to it.
    std::optional<Removal> findEvidence(const TempRoot::Entry &entry, const struct stat &status,
                                        std::optional<FileLease> &lease);
    // Without a sight of every process, an entry nothing else vouches for
    // goes only when it has not changed for the minimum age.
    KeepReason unlessUnchanged(std::int64_t changed);
    // Without a sight of every process, a folder that changed within the
    // grace period may be the working folder of one out of sight.
    KeepReason unlessChangedLately(std::int64_t changed);
    // In a dry run: notes that the entry would have gone, and gives the bytes
    // that would have been freed: a file's, once the last of its links went.
    std::uint64_t noteWouldGo(const struct stat &status, bool folder);
    // In a dry run: true when the folder `entry` names would be empty once
    // the entries that would have gone were gone.
    bool wouldBeEmpty(const TempRoot::Entry &entry);
    std::int64_t secondsNow() const;
    // Notes the last change of the folder holding `entry` before this clean
    // first changes it.
    void noteParentBeforeChange(const TempRoot::Entry &entry);
    // Notes the status change the clean's own change just gave the folder
    // holding `entry`.
    void noteParentChangedByClean(const TempRoot::Entry &entry);
    // A folder's last change, as it was before this clean changed it.
    std::int64_t folderChange(const EntryStatus &found);
    // Only the running user's own entries are changed, root included: what
    // other users keep in a shared folder is theirs, even where we could
    // remove it.
    bool ownedByUser(const struct stat &status) const { return status.st_uid == user_; }

    TempRoot &root_;
    PictureSources sources_;
    Clock now_;
    MonotonicClock monotonicNow_;
    uid_t user_;
    // Set by prepare(), and taken by every judge made to share this one's.
    DeleteRules rules_;
    // Read once per clean: the tmpfiles.d rules, and the boot id and host
    // name they may name, do not change while it runs.
    std::shared_ptr<const TmpfilesRules> systemRules_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    // The parent folder noted last, so that it is looked up once for all its entries.
    std::pair<int, std::uint64_t> notedParent_{-1, 0};
    // The path below the temporary folder of the file being judged, kept
    // to be written over by the next.
    std::string relative_;
};

}  // namespace belmarin
