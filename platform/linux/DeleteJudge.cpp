#include "platform/linux/DeleteJudge.h"

#include "platform/linux/EntryAttributes.h"
#include "platform/linux/in-use/FileLease.h"
#include "platform/linux/in-use/SocketProbe.h"
#include "platform/linux/NoAtime.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace belmarin {

namespace {

// How old a picture of what is in use may be when an entry is judged: a
// clean of many files takes longer than that, and a file opened meanwhile
// must not be taken for free.
constexpr std::chrono::seconds kPictureLifetime{1};

// When an entry was last changed, in seconds: its contents or its status
// (a copy made with cp -p, tar or rsync -a carries its original's contents
// time, but its status changes when it is made).
std::int64_t lastChange(const struct stat &status) { return std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec); }

// When the status last changed, to the nanosecond: every change to a folder's
// entries changes it.
std::pair<std::int64_t, std::int64_t> statusChange(const struct stat &status)
{
    return {status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

// When a file was last used: changed, or read.
std::int64_t lastUse(const struct stat &status) { return std::max(lastChange(status), status.st_atim.tv_sec); }

// Dated less than `age` before `now`, or after it; times in seconds.
bool youngerThan(std::int64_t when, std::chrono::seconds age, std::int64_t now)
{
    if (age.count() <= 0)
        return false;
    return when > now || now - when < age.count();
}

// The bytes a delete of a file with this status frees: none while another
// link keeps its data.
std::uint64_t bytesFreed(const struct stat &status) { return status.st_nlink == 1 ? sizeOf(status) : 0; }

bool isDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// True when every entry of the folder `entry` names, "." and ".." aside,
// is one `gone` accepts (given the folder and the entry's name); false when
// the folder cannot be read. Reads no further than the first entry that stays.
template <typename Entry, typename Gone>
bool holdsOnly(const Entry &entry, const Gone &gone)
{
    const UniqueFd folder(openWithoutTouching(O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, [&](int flags) {
        return ::openat(entry.parent, entry.name.c_str(), flags);
    }));
    if (!folder)
        return false;
    alignas(dirent64) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t filled = ::getdents64(folder.get(), buffer.data(), buffer.size());
        if (filled < 0)
            return false;
        if (filled == 0)
            return true;
        for (std::size_t offset = 0; offset < static_cast<std::size_t>(filled);) {
            const auto *found = reinterpret_cast<const dirent64 *>(buffer.data() + offset);
            if (!isDotOrDotDot(found->d_name) && !gone(folder.get(), found->d_name))
                return false;
            offset += found->d_reclen;
        }
    }
}

// True when the folder `entry` names holds nothing but "." and "..". Asked
// only of a folder about to be kept for its age, so it costs nothing else.
template <typename Entry>
bool isEmptyFolder(const Entry &entry)
{
    return holdsOnly(entry, [](int, const char *) { return false; });
}

}  // namespace

DeleteJudge::DeleteJudge(TempRoot &root, PictureSources sources, Clock now, MonotonicClock monotonicNow)
    : root_(root), sources_(std::move(sources)), now_(std::move(now)), monotonicNow_(std::move(monotonicNow)),
      user_(::geteuid())
{
}

DeleteJudge::DeleteJudge(TempRoot &root, const DeleteJudge &sharingWith)
    : root_(root), sources_(sharingWith.sources_), now_(sharingWith.now_), monotonicNow_(sharingWith.monotonicNow_),
      user_(sharingWith.user_), rules_(sharingWith.rules_), systemRules_(sharingWith.systemRules_),
      shared_(sharingWith.shared_)
{
}

InUseFiles DeleteJudge::takePicture() const { return InUseFiles::takePicture(root_.path(), systemRules_); }

// Its age counts from when it was finished, so however long one takes, the
// next comes a whole lifetime later. Taken under the lock: a judge beside
// this one waits for it rather than taking one of its own.
std::shared_ptr<const InUseFiles> DeleteJudge::freshPicture()
{
    const std::lock_guard guard(shared_->lock);
    if (!shared_->inUse || monotonicNow_() - shared_->inUse->takenAt() > kPictureLifetime)
        shared_->inUse = std::make_shared<const InUseFiles>(takePicture());
    return shared_->inUse;
}

std::shared_ptr<const InUseFiles> DeleteJudge::currentPicture()
{
    const std::lock_guard guard(shared_->lock);
    return shared_->inUse;
}

KeepReason DeleteJudge::unlessUnchanged(std::int64_t changed)
{
    const auto picture = currentPicture();
    if (picture && picture->seesEveryProcess())
        return KeepReason::none;
    if (rules_.minimumAge.count() > 0 && !youngerThan(changed, rules_.minimumAge, secondsNow()))
        return KeepReason::none;
    return KeepReason::hiddenUse;
}

KeepReason DeleteJudge::unlessChangedLately(std::int64_t changed)
{
    const auto picture = currentPicture();
    if (picture && picture->seesEveryProcess())
        return KeepReason::none;
    return youngerThan(changed, kHiddenUseGrace, secondsNow()) ? KeepReason::hiddenUse : KeepReason::none;
}

std::uint64_t DeleteJudge::noteWouldGo(const struct stat &status, bool folder)
{
    const std::lock_guard guard(shared_->lock);
    const FileId id{status.st_dev, status.st_ino};
    if (folder) {
        shared_->foldersWouldGo.push_back(id);
        return 0;
    }
    shared_->filesWouldGo.push_back(id);
    shared_->filesWouldGoSorted = false;
    if (status.st_nlink <= 1)
        return sizeOf(status);
    // The clean frees the data with the unlink that leaves no link.
    const nlink_t gone = ++shared_->linksWouldGo[id];
    return gone == status.st_nlink ? sizeOf(status) : 0;
}

bool DeleteJudge::wouldBeEmpty(const TempRoot::Entry &entry)
{
    {
        const std::lock_guard guard(shared_->lock);
        if (!shared_->filesWouldGoSorted) {
            std::sort(shared_->filesWouldGo.begin(), shared_->filesWouldGo.end());
            shared_->filesWouldGoSorted = true;
        }
    }
    return holdsOnly(entry, [this](int folder, const char *name) {
        struct stat status {};
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        const FileId id{status.st_dev, status.st_ino};
        const std::lock_guard guard(shared_->lock);
        const auto &folders = shared_->foldersWouldGo;
        return S_ISDIR(status.st_mode)
                   ? std::find(folders.begin(), folders.end(), id) != folders.end()
                   : std::binary_search(shared_->filesWouldGo.begin(), shared_->filesWouldGo.end(), id);
    });
}

std::int64_t DeleteJudge::secondsNow() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(now_().time_since_epoch()).count();
}

void DeleteJudge::noteParentBeforeChange(const TempRoot::Entry &entry)
{
    if (entry.parentVisit == 0 || notedParent_ == std::pair(entry.parent, entry.parentVisit))
        return;
    notedParent_ = {entry.parent, entry.parentVisit};
    // Where no birth time is told, the folder's own times will count.
    // A judge beside this one that changed the folder meanwhile noted it
    // before its change, and that note stands.
    const auto found = lookUp(entry.parent, "");
    if (found && found->born) {
        const std::lock_guard guard(shared_->lock);
        shared_->folderChangedBefore.try_emplace(FileId{found->status.st_dev, found->status.st_ino},
                                                 ChangedBefore{lastChange(found->status), *found->born, std::nullopt});
    }
}

void DeleteJudge::noteParentChangedByClean(const TempRoot::Entry &entry)
{
    struct stat status {};
    if (entry.parentVisit == 0 || ::fstat(entry.parent, &status) != 0)
        return;
    const std::lock_guard guard(shared_->lock);
    const auto before = shared_->folderChangedBefore.find(FileId{status.st_dev, status.st_ino});
    if (before != shared_->folderChangedBefore.end())
        before->second.ownChange = statusChange(status);
}

std::int64_t DeleteJudge::folderChange(const EntryStatus &found)
{
    const std::lock_guard guard(shared_->lock);
    const auto before = shared_->folderChangedBefore.find(FileId{found.status.st_dev, found.status.st_ino});
    if (before != shared_->folderChangedBefore.end() && found.born == before->second.born &&
        before->second.ownChange == statusChange(found.status))
        return before->second.changed;
    return lastChange(found.status);
}

bool DeleteJudge::prepare(const DeleteRules &rules)
{
    rules_ = rules;
    // A clean carried on under other rules keeps the ones it read.
    if (!systemRules_)
        systemRules_ = InUseFiles::systemRules(root_.path(), sources_);
    const auto picture = std::make_shared<const InUseFiles>(takePicture());
    root_.forgetFolder();
    // A judge that could not take one is dropped, and the judges it would
    // have shared with keep the picture they had.
    if (!picture->complete())
        return false;
    const std::lock_guard guard(shared_->lock);
    shared_->inUse = picture;
    return true;
}

KeepReason DeleteJudge::judge(const TempRoot::Entry &entry, std::string_view relative, const EntryStatus &found)
{
    if (!root_.onFolderMount(found))
        return KeepReason::mountPoint;
    if (!ownedByUser(found.status))
        return KeepReason::notOwned;
    const EntryFacts facts{entry.parent, entry.name, relative, found.status};
    const auto judgeBy = [&](const InUseFiles &picture) {
        if (!picture.complete())
            return KeepReason::unknownUse;
        return S_ISDIR(found.status.st_mode) ? picture.judgeFolder(facts) : picture.judgeFile(facts);
    };
    const std::shared_ptr<const InUseFiles> picture = freshPicture();
    const KeepReason reason = judgeBy(*picture);
    // An entry made since the picture began may share its inode number with a
    // file the picture saw held and that is gone now: a new picture tells.
    // At most once a picture lifetime, so that a program making and holding
    // file after file cannot make a clean take picture after picture.
    if (reason != KeepReason::inUse || !found.born || !picture->mayPredate(*found.born))
        return reason;
    std::shared_ptr<const InUseFiles> retaken;
    {
        const std::lock_guard guard(shared_->lock);
        const auto now = monotonicNow_();
        if (shared_->lastRetake && now - *shared_->lastRetake < kPictureLifetime)
            return reason;
        shared_->lastRetake = now;
        retaken = shared_->inUse = std::make_shared<const InUseFiles>(takePicture());
    }
    return judgeBy(*retaken);
}

Removal DeleteJudge::deleteFile(std::string_view folder, std::string_view name)
{
    const auto entry = root_.locate(folder, name);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    if (!found)
        return Removal::leftAlone();
    const struct stat &status = found->status;
    if (S_ISDIR(status.st_mode) && root_.onFolderMount(*found))
        return Removal::keptFor(KeepReason::refused);
    relative_ = root_.relativePath(folder);
    if (!relative_.empty() && relative_.back() != '/')
        relative_ += '/';
    relative_ += name;
    KeepReason kept = judge(*entry, relative_, *found);
    if (kept == KeepReason::none && youngerThan(lastUse(status), rules_.minimumAge, secondsNow()))
        kept = KeepReason::tooYoung;
    if (kept != KeepReason::none)
        return Removal::keptFor(kept);
    std::optional<FileLease> lease;
    if (std::optional<Removal> withoutEvidence = findEvidence(*entry, status, lease))
        return *withoutEvidence;
    if (rules_.dryRun)
        return Removal::went(noteWouldGo(status, false));
    // The lease, if any, is held until after the unlink. Someone who may write
    // this folder could still put another entry under the name meanwhile; in
    // a sticky folder only under a name of their own, which is theirs to lose.
    noteParentBeforeChange(*entry);
    if (::unlinkat(entry->parent, entry->name.c_str(), 0) != 0)
        return errno == ENOENT ? Removal::leftAlone() : Removal::keptFor(KeepReason::refused);
    noteParentChangedByClean(*entry);
    return Removal::went(bytesFreed(status));
}

std::optional<Removal> DeleteJudge::findEvidence(const TempRoot::Entry &entry, const struct stat &status,
                                                           std::optional<FileLease> &lease)
{
    const auto unless = [](KeepReason reason) {
        return reason == KeepReason::none ? std::nullopt : std::optional(Removal::keptFor(reason));
    };
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        // The kernel sees holders the picture cannot (another user's
        // processes, ones that hide their descriptors) and makes others' opens
        // wait until the unlink is done.
        lease.emplace(entry.parent, entry.name.c_str(), status);
        switch (lease->state()) {
        case FileLease::State::held:
            return std::nullopt;
        case FileLease::State::inUse:
            return Removal::keptFor(KeepReason::inUse);
        case FileLease::State::gone:
            return Removal::leftAlone();
        case FileLease::State::unavailable:
            return unless(unlessUnchanged(lastChange(status)));
        }
        return Removal::keptFor(KeepReason::refused);
    case S_IFSOCK: {
        // Only a refused connection shows that no server, in any namespace,
        // is behind the file; asked now, a server that took the name over
        // since the picture is seen too.
        const SocketAnswer answer = probeSocket(entry.parent, entry.name);
        if (answer != SocketAnswer::nobodyListens)
            return Removal::keptFor(answer == SocketAnswer::listening ? KeepReason::inUse : KeepReason::unprobed);
        const auto now = lookUp(entry.parent, entry.name.c_str());
        if (!now || now->status.st_dev != status.st_dev || now->status.st_ino != status.st_ino)
            return Removal::leftAlone();
        return std::nullopt;
    }
    case S_IFIFO:
        // A reader or writer blocked in open() holds no descriptor yet, and
        // opening the FIFO to find out would wake it.
        return Removal::keptFor(KeepReason::fifo);
    case S_IFLNK:
        // Nothing holds a link open: opening one opens what it names. The
        // links programs use as locks were judged with the picture.
        return std::nullopt;
    default:
        return unless(unlessUnchanged(lastChange(status)));
    }
}

Removal DeleteJudge::removeFolder(std::string_view path)
{
    const auto entry = root_.locate(path);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    // A file, a link or nothing at all is left as it is.
    if (!found || !S_ISDIR(found->status.st_mode))
        return Removal::leftAlone();
    KeepReason kept = judge(*entry, root_.relativePath(path), *found);
    // Listing a folder, Scan's included, updates its access time: only its
    // changes tell its age. One made a moment ago is about to be used.
    const std::int64_t changed = folderChange(*found);
    if (kept == KeepReason::none && youngerThan(changed, rules_.minimumAge, secondsNow()))
        kept = KeepReason::tooYoung;
    // No lease can be had on a folder: one watched or used as a working
    // folder by a process out of sight is seen by nothing.
    if (kept == KeepReason::none)
        kept = unlessChangedLately(changed);
    // A folder that still holds entries stays anyway: only the reasons
    // that concern it alone are given. A dry run asks of the folder as the
    // clean would leave it.
    const auto empty = [&] { return rules_.dryRun ? wouldBeEmpty(*entry) : isEmptyFolder(*entry); };
    if ((kept == KeepReason::tooYoung || kept == KeepReason::hiddenUse) && !empty())
        kept = KeepReason::none;
    if (kept != KeepReason::none)
        return Removal::keptFor(kept);
    if (rules_.dryRun) {
        if (!empty())
            return Removal::leftAlone();
        return Removal::went(noteWouldGo(found->status, true));
    }
    noteParentBeforeChange(*entry);
    // Removes only an empty folder, and never through a link.
    if (::unlinkat(entry->parent, entry->name.c_str(), AT_REMOVEDIR) == 0) {
        noteParentChangedByClean(*entry);
        const std::lock_guard guard(shared_->lock);
        shared_->folderChangedBefore.erase(FileId{found->status.st_dev, found->status.st_ino});
        return Removal::went(0);
    }
    if (errno == EBUSY)
        return Removal::keptFor(KeepReason::mountPoint);
    if (errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST)
        return Removal::keptFor(KeepReason::refused);
    return Removal::leftAlone();
}

}  // namespace belmarin
