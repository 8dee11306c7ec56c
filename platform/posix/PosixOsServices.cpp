#include "platform/posix/PosixOsServices.h"

#include "platform/posix/EntryAttributes.h"
#include "platform/posix/linux-use/FileLease.h"
#include "platform/posix/FolderReader.h"
#include "platform/posix/linux-use/InUseFiles.h"
#include "platform/posix/NoAtime.h"
#include "platform/posix/OpenFolders.h"
#include "platform/posix/linux-use/SocketProbe.h"
#include "platform/posix/TempRoot.h"
#include "platform/Wildcard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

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

// The entries of one folder as read at one time, and the folder held open to
// look them up in.
struct Listing {
    std::uint64_t table = 0;  // the identity of the folder table naming it
    FolderId folder = kNoFolder;
    UniqueFd fd;
    bool belowTemp = false;      // reached below the temporary folder
    // Asked for by a walk: without "." and "..", and held open for its
    // subfolders once listed.
    bool walk = false;
    bool hasSubfolders = false;  // other than "." and ".."
    std::string entries;         // each name, a NUL, and its DT_ type

    // Calls `visit(name, type)` for every entry; `name` ends with a NUL.
    template <typename Visit>
    void forEach(const Visit &visit) const
    {
        std::string_view rest = entries;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\0');
            const auto type = static_cast<unsigned char>(rest[end + 1]);
            visit(rest.substr(0, end), type);
            rest.remove_prefix(end + 2);
        }
    }
};

bool isDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// True when the folder `entry` names holds nothing but "." and "..". Asked
// only of a folder about to be kept for its age, so it costs nothing else.
template <typename Entry>
bool isEmptyFolder(const Entry &entry)
{
    const UniqueFd folder(openWithoutTouching(O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, [&](int flags) {
        return ::openat(entry.parent, entry.name.c_str(), flags);
    }));
    if (!folder)
        return false;
    alignas(dirent64) std::array<char, 4096> buffer{};
    const ssize_t filled = ::getdents64(folder.get(), buffer.data(), buffer.size());
    if (filled < 0)
        return false;
    for (std::size_t offset = 0; offset < static_cast<std::size_t>(filled);) {
        const auto *found = reinterpret_cast<const dirent64 *>(buffer.data() + offset);
        if (!isDotOrDotDot(found->d_name))
            return false;
        offset += found->d_reclen;
    }
    return true;
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && !isDotOrDotDot(name) && name.find('/') == std::string_view::npos;
}

// Opens the folder `name` of `folder` outside the temporary folder, where
// paths are taken as they stand, though a walk never enters a link.
UniqueFd openChildOutside(const UniqueFd &folder, std::string_view name)
{
    if (!isPlainName(name))
        return {};
    const std::string ownName(name);
    return UniqueFd(openWithoutTouching(O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC,
                                        [&](int flags) { return ::openat(folder.get(), ownName.c_str(), flags); }));
}

// Where an entry or a folder is mounted: it is a mount point when it differs
// from its folder's.
struct MountOf {
    std::optional<std::uint64_t> id;  // where the kernel gives mount ids
    dev_t device = 0;

    MountOf(std::optional<std::uint64_t> id, dev_t device) : id(id), device(device) {}
    explicit MountOf(const struct statx &status)
        : id((status.stx_mask & STATX_MNT_ID) ? std::optional(status.stx_mnt_id) : std::nullopt),
          device(makedev(status.stx_dev_major, status.stx_dev_minor))
    {
    }

    // Bind mounts share the device; the mount id tells them apart.
    bool sameAs(const MountOf &other) const
    {
        if (id && other.id)
            return *id == *other.id;
        return device == other.device;
    }
};

// What attributesOf() and sizeOf() read of an entry's status.
struct stat asStat(const struct statx &status)
{
    struct stat result {};
    result.st_mode = status.stx_mode;
    result.st_size = static_cast<off_t>(status.stx_size);
    return result;
}

// False when the entry's name and type alone show that `mask` keeps it out,
// which saves looking it up.
bool maskMayLetThrough(std::string_view name, unsigned char type, std::uint32_t mask)
{
    const bool hidden = name.front() == '.' && name != "." && name != "..";
    std::uint32_t known = hidden ? std::uint32_t{faHidden} : 0U;
    if (type == DT_DIR)
        known |= faDirectory;
    else if (type == DT_SOCK || type == DT_FIFO || type == DT_CHR || type == DT_BLK)
        known |= faSystem;
    return maskLetsThrough(known, mask);
}

}  // namespace

struct PosixOsServices::Impl {
    Impl(const PosixOsServices &services, PictureSources sources) : services(services), sources(std::move(sources)) {}

    const PosixOsServices &services;
    TempRoot root{configuredTempFolder(std::getenv("TMPDIR"))};
    PictureSources sources;
    // Read once per clean: the tmpfiles.d rules, and the boot id and host
    // name they may name, do not change while it runs.
    std::shared_ptr<const TmpfilesRules> systemRules;
    std::optional<InUseFiles> inUse;
    // The last change of each folder this clean deleted something in, as it
    // was before, with the folder's birth time: a folder emptied by the clean
    // is as old as it was then, but a new folder that got the same inode
    // number is not that folder.
    struct ChangedBefore {
        std::int64_t changed;
        std::pair<std::int64_t, std::uint32_t> born;
    };
    std::map<FileId, ChangedBefore> folderChangedBefore;
    // The parent folder noted last, so that it is looked up once for all its entries.
    std::pair<int, std::uint64_t> notedParent{-1, 0};
    DeleteRules rules;
    FolderReader reader;
    // The folder last asked for by its path, as a table of one.
    FolderTable byPath;
    // Folders of the current walk held open to reach their subfolders.
    OpenFolders held;
    // A tree walk asks for a folder's subfolders and then, at once, for its
    // entries: the names read the first time serve the second, which looks up
    // each entry afresh. Any other call drops them.
    std::optional<Listing> lastListing;
    // The latest read() found its folder but was refused it.
    bool lastUnreadable = false;
    // When a picture was last taken again for an entry newer than it.
    std::optional<std::chrono::steady_clock::time_point> lastRetake;

    InUseFiles takePicture()
    {
        if (!systemRules)
            systemRules = InUseFiles::systemRules(root.path(), sources);
        return InUseFiles::takePicture(root.path(), systemRules);
    }

    // The latest picture, taken again when it is too old to trust. Its age
    // counts from when it was finished, so however long one takes, the next
    // comes a whole lifetime later.
    const InUseFiles &freshPicture()
    {
        if (!inUse || services.monotonicNow() - inUse->takenAt() > kPictureLifetime)
            inUse = takePicture();
        return *inUse;
    }

    // What shows that nobody uses the entry about to be deleted, taken at the
    // delete itself: a lease for a regular file (held in `lease` until the
    // unlink), a refused connection for a socket. Without it the entry stays
    // with its reason, or with none when the name no longer leads to it.
    std::optional<Removal> findEvidence(const TempRoot::Entry &entry, const struct stat &status,
                                        std::optional<FileLease> &lease);

    // Without a sight of every process, an entry nothing else vouches for
    // goes only when it has not changed for the minimum age.
    KeepReason unlessUnchanged(std::int64_t changed) const
    {
        if (inUse && inUse->seesEveryProcess())
            return KeepReason::none;
        if (rules.minimumAge.count() > 0 && !youngerThan(changed, rules.minimumAge, secondsNow()))
            return KeepReason::none;
        return KeepReason::hiddenUse;
    }

    std::int64_t secondsNow() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(services.now().time_since_epoch()).count();
    }

    // Notes the last change of the folder holding `entry` before this clean
    // first changes it.
    void noteParentBeforeChange(const TempRoot::Entry &entry)
    {
        if (entry.parentVisit == 0 || notedParent == std::pair(entry.parent, entry.parentVisit))
            return;
        notedParent = {entry.parent, entry.parentVisit};
        // Where no birth time is told, the folder's own times will count.
        const auto found = lookUp(entry.parent, "");
        if (found && found->born)
            folderChangedBefore.try_emplace(FileId{found->status.st_dev, found->status.st_ino},
                                            ChangedBefore{lastChange(found->status), *found->born});
    }

    // A folder's last change, as it was before this clean changed it.
    std::int64_t folderChange(const EntryStatus &found) const
    {
        const auto before = folderChangedBefore.find(FileId{found.status.st_dev, found.status.st_ino});
        if (before != folderChangedBefore.end() && found.born == before->second.born)
            return before->second.changed;
        return lastChange(found.status);
    }

    // Why the entry looked up as `found` must stay, before any change to it,
    // in the order: another mount, another user's, what is in use.
    KeepReason judge(const TempRoot::Entry &entry, std::string_view path, const EntryStatus &found);

    // Only the running user's own entries are changed, root included: what
    // other users keep in a shared folder is theirs, even where we could
    // remove it.
    bool ownedByUser(const struct stat &status) const { return status.st_uid == user; }
    const uid_t user = ::geteuid();


    FolderId folderByPath(std::string_view folder)
    {
        if (byPath.size() != 1 || byPath.nameOf(0) != folder) {
            byPath.clear();
            byPath.addTop(folder);
        }
        return 0;
    }

    // Opens a folder of a walk for reading, from the folder that holds it
    // when that one is held open, else by its full path.
    UniqueFd open(const FolderTable &folders, FolderId folder, bool &belowTemp)
    {
        const FolderId parent = folders.parentOf(folder);
        if (parent != kNoFolder) {
            if (const OpenFolders::Held *holder = held.find(folders.identity(), parent)) {
                belowTemp = holder->belowTemp;
                const std::string_view name = folders.nameOf(folder);
                return belowTemp ? root.openChildForReading(holder->fd, name) : openChildOutside(holder->fd, name);
            }
        }
        const std::string path = folders.pathOf(folder);
        belowTemp = root.holds(path);
        return root.openForReading(path);
    }

    std::optional<Listing> read(const FolderTable &folders, FolderId folder, bool walk)
    {
        Listing listing;
        listing.table = folders.identity();
        listing.folder = folder;
        listing.walk = walk;
        listing.fd = open(folders, folder, listing.belowTemp);
        lastUnreadable = !listing.fd && (errno == EACCES || errno == EPERM);
        if (!listing.fd)
            return std::nullopt;
        reader.forEach(listing.fd, [&](std::string_view name, unsigned char type) {
            if (walk && isDotOrDotDot(name))
                return;
            listing.entries.append(name);
            listing.entries.push_back('\0');
            listing.entries.push_back(static_cast<char>(type));
        });
        return listing;
    }

    // Done with a listing: its folder stays open when its subfolders come next.
    void finish(std::optional<Listing> listing)
    {
        if (listing && listing->walk && listing->hasSubfolders)
            held.keep(listing->table, listing->folder, std::move(listing->fd), listing->belowTemp);
    }

    void listSubfolders(const FolderTable &folders, FolderId folder, bool walk, const NameSink &sink)
    {
        finish(std::exchange(lastListing, std::nullopt));
        lastListing = read(folders, folder, walk);
        if (!lastListing)
            return;
        Listing &listing = *lastListing;
        listing.forEach([&](std::string_view name, unsigned char type) {
            bool isFolder = type == DT_DIR;
            if (type == DT_UNKNOWN) {
                struct stat status {};
                isFolder = ::fstatat(listing.fd.get(), name.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(status.st_mode);
            }
            if (!isFolder)
                return;
            listing.hasSubfolders = listing.hasSubfolders || !isDotOrDotDot(name);
            sink(name);
        });
    }

    void listEntries(const FolderTable &folders, FolderId folder, bool walk, std::string_view wildcard,
                     std::uint32_t mask, const EntrySink &sink)
    {
        std::optional<Listing> listing = std::exchange(lastListing, std::nullopt);
        if (!listing || listing->table != folders.identity() || listing->folder != folder || listing->walk != walk) {
            finish(std::move(listing));
            listing = read(folders, folder, walk);
        }
        if (!listing)
            return;
        sendEntries(*listing, wildcard, mask, sink);
        finish(std::move(listing));
    }

    void sendEntries(const Listing &listing, std::string_view wildcard, std::uint32_t mask, const EntrySink &sink)
    {
        constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MNT_ID;
        // A folder reached below the temporary folder is on its mount, or it
        // would not have been opened. Elsewhere mounts are not told apart.
        const std::optional<MountOf> folderMount =
            listing.belowTemp ? std::optional(MountOf(root.mountId(), root.device())) : std::nullopt;
        struct statx status {};
        const bool everyName = wildcard == "*" || wildcard == "*.*";
        listing.forEach([&](std::string_view name, unsigned char type) {
            if (!everyName && !matchesWildcard(name, wildcard))
                return;
            if (!maskMayLetThrough(name, type, mask))
                return;
            // An entry that vanished since the folder was read is not there.
            if (::statx(listing.fd.get(), name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &status) != 0)
                return;
            const struct stat entryStatus = asStat(status);
            const std::uint32_t attributes = attributesOf(name, entryStatus);
            if (!maskLetsThrough(attributes, mask))
                return;
            // Another file system mounted on the entry: listed, but its bytes
            // are not the folder's.
            const bool mountPoint = folderMount && !MountOf(status).sameAs(*folderMount);
            sink(DirEntry{name, attributes, mountPoint ? 0 : sizeOf(entryStatus)});
        });
    }
};

PosixOsServices::PosixOsServices(PictureSources sources) : d(std::make_unique<Impl>(*this, std::move(sources))) {}
PosixOsServices::~PosixOsServices() = default;

void PosixOsServices::enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask,
                                const EntrySink &sink)
{
    d->listEntries(d->byPath, d->folderByPath(folder), false, wildcard, mask, sink);
}

void PosixOsServices::enumerateSubfolders(std::string_view folder, const NameSink &sink)
{
    d->listSubfolders(d->byPath, d->folderByPath(folder), false, sink);
}

void PosixOsServices::enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                      std::uint32_t mask, const EntrySink &sink)
{
    d->listEntries(folders, folder, true, wildcard, mask, sink);
}

void PosixOsServices::enumerateFolderSubfolders(const FolderTable &folders, FolderId folder, const NameSink &sink)
{
    d->listSubfolders(folders, folder, true, sink);
}

bool PosixOsServices::lastFolderUnreadable() const { return d->lastUnreadable; }

KeepReason PosixOsServices::Impl::judge(const TempRoot::Entry &entry, std::string_view path, const EntryStatus &found)
{
    if (!root.onFolderMount(found))
        return KeepReason::mountPoint;
    if (!ownedByUser(found.status))
        return KeepReason::notOwned;
    const EntryFacts facts{entry.parent, entry.name, root.relativePath(path), found.status};
    const auto judgeBy = [&](const InUseFiles &picture) {
        if (!picture.complete())
            return KeepReason::unknownUse;
        return S_ISDIR(found.status.st_mode) ? picture.judgeFolder(facts) : picture.judgeFile(facts);
    };
    const KeepReason reason = judgeBy(freshPicture());
    // An entry made since the picture began may share its inode number with a
    // file the picture saw held and that is gone now: a new picture tells.
    // At most once a picture lifetime, so that a program making and holding
    // file after file cannot make a clean take picture after picture.
    if (reason != KeepReason::inUse || !found.born || !inUse->mayPredate(*found.born) ||
        (lastRetake && services.monotonicNow() - *lastRetake < kPictureLifetime))
        return reason;
    lastRetake = services.monotonicNow();
    inUse = takePicture();
    return judgeBy(*inUse);
}

bool PosixOsServices::prepareDeletes(const DeleteRules &rules)
{
    d->lastListing.reset();
    d->rules = rules;
    d->systemRules.reset();
    d->folderChangedBefore.clear();
    d->notedParent = {-1, 0};
    d->lastRetake.reset();
    d->inUse = d->takePicture();
    d->root.forgetFolder();
    return d->inUse->complete();
}

Removal PosixOsServices::deleteFile(std::string_view path)
{
    d->lastListing.reset();
    const auto entry = d->root.locate(path);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    if (!found)
        return Removal::leftAlone();
    const struct stat &status = found->status;
    if (S_ISDIR(status.st_mode) && d->root.onFolderMount(*found))
        return Removal::keptFor(KeepReason::refused);
    KeepReason kept = d->judge(*entry, path, *found);
    if (kept == KeepReason::none && youngerThan(lastUse(status), d->rules.minimumAge, d->secondsNow()))
        kept = KeepReason::tooYoung;
    if (kept != KeepReason::none)
        return Removal::keptFor(kept);
    std::optional<FileLease> lease;
    if (std::optional<Removal> withoutEvidence = d->findEvidence(*entry, status, lease))
        return *withoutEvidence;
    if (d->rules.dryRun)
        return Removal::went(bytesFreed(status));
    // The lease, if any, is held until after the unlink. Someone who may write
    // this folder could still put another entry under the name meanwhile; in
    // a sticky folder only under a name of their own, which is theirs to lose.
    d->noteParentBeforeChange(*entry);
    if (::unlinkat(entry->parent, entry->name.c_str(), 0) != 0)
        return errno == ENOENT ? Removal::leftAlone() : Removal::keptFor(KeepReason::refused);
    return Removal::went(bytesFreed(status));
}

std::optional<Removal> PosixOsServices::Impl::findEvidence(const TempRoot::Entry &entry, const struct stat &status,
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
    default:
        return unless(unlessUnchanged(lastChange(status)));
    }
}

Removal PosixOsServices::removeFolder(std::string_view path)
{
    d->lastListing.reset();
    const auto entry = d->root.locate(path);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    // A file, a link or nothing at all is left as it is.
    if (!found || !S_ISDIR(found->status.st_mode))
        return Removal::leftAlone();
    KeepReason kept = d->judge(*entry, path, *found);
    // Listing a folder, Scan's included, updates its access time: only its
    // changes tell its age. One made a moment ago is about to be used.
    const std::int64_t changed = d->folderChange(*found);
    if (kept == KeepReason::none && youngerThan(changed, d->rules.minimumAge, d->secondsNow()))
        kept = KeepReason::tooYoung;
    // No lease can be had on a folder: one watched or used as a working
    // folder by a process out of sight is seen by nothing.
    if (kept == KeepReason::none)
        kept = d->unlessUnchanged(changed);
    // A folder that still holds entries stays anyway: only the reasons
    // that concern it alone are given.
    if ((kept == KeepReason::tooYoung || kept == KeepReason::hiddenUse) && !isEmptyFolder(*entry))
        kept = KeepReason::none;
    if (kept != KeepReason::none)
        return Removal::keptFor(kept);
    if (d->rules.dryRun)
        return Removal::leftAlone();
    d->noteParentBeforeChange(*entry);
    // Removes only an empty folder, and never through a link.
    if (::unlinkat(entry->parent, entry->name.c_str(), AT_REMOVEDIR) == 0) {
        // It may be the folder kept for the next change.
        d->root.forgetFolder();
        d->folderChangedBefore.erase(FileId{found->status.st_dev, found->status.st_ino});
        return Removal::went(0);
    }
    if (errno == EBUSY)
        return Removal::keptFor(KeepReason::mountPoint);
    if (errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST)
        return Removal::keptFor(KeepReason::refused);
    return Removal::leftAlone();
}

std::string PosixOsServices::tempPath() { return d->root.path(); }

TempFolderRefusal PosixOsServices::tempFolderRefusal() { return d->root.refusal(); }

std::chrono::system_clock::time_point PosixOsServices::now() const { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point PosixOsServices::monotonicNow() const { return std::chrono::steady_clock::now(); }

void PosixOsServices::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace belmarin
