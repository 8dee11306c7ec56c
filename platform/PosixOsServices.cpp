#include "platform/PosixOsServices.h"

#include "platform/EntryAttributes.h"
#include "platform/FileLease.h"
#include "platform/FolderReader.h"
#include "platform/InUseFiles.h"
#include "platform/OpenFolders.h"
#include "platform/TempRoot.h"
#include "platform/Wildcard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace belmarin {

namespace {

// How old a picture of what is in use may be when an entry is judged: a
// clean of many files takes longer than that, and a file opened meanwhile
// must not be taken for free.
constexpr std::chrono::seconds kPictureLifetime{1};

// Changed or read more recently than `age` ago, or dated in the future.
bool youngerThan(const struct stat &status, std::chrono::seconds age)
{
    if (age.count() <= 0)
        return false;
    const auto newest = std::max(status.st_mtim.tv_sec, status.st_atim.tv_sec);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    return newest > now || now - newest < age.count();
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
    return UniqueFd(::openat(folder.get(), std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
    explicit Impl(PictureSources sources) : sources(std::move(sources)) {}

    TempRoot root{configuredTempFolder(std::getenv("TMPDIR"))};
    PictureSources sources;
    std::optional<InUseFiles> inUse;
    DeleteRules rules;
    KeepReason kept = KeepReason::none;  // why the latest change left its entry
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

    InUseFiles takePicture() const { return InUseFiles::takePicture(root.path(), sources); }

    // The latest picture, taken again when it is too old to trust.
    const InUseFiles &freshPicture()
    {
        if (!inUse || std::chrono::steady_clock::now() - inUse->takenAt() > kPictureLifetime)
            inUse = takePicture();
        return *inUse;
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

PosixOsServices::PosixOsServices(PictureSources sources) : d(std::make_unique<Impl>(std::move(sources))) {}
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
    const InUseFiles &picture = freshPicture();
    if (!picture.complete())
        return KeepReason::unknownUse;
    const EntryFacts facts{entry.parent, entry.name, root.relativePath(path), found.status};
    return S_ISDIR(found.status.st_mode) ? picture.judgeFolder(facts) : picture.judgeFile(facts);
}

bool PosixOsServices::prepareDeletes(const DeleteRules &rules)
{
    d->lastListing.reset();
    d->rules = rules;
    d->inUse = d->takePicture();
    d->root.forgetFolder();
    return d->inUse->complete();
}

KeepReason PosixOsServices::whyKept() const { return d->kept; }

std::optional<std::uint64_t> PosixOsServices::deleteFile(std::string_view path)
{
    d->lastListing.reset();
    d->kept = KeepReason::none;
    const auto entry = d->root.locate(path);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    if (!found)
        return std::nullopt;
    const struct stat &status = found->status;
    if (S_ISDIR(status.st_mode) && d->root.onFolderMount(*found)) {
        d->kept = KeepReason::refused;
        return std::nullopt;
    }
    d->kept = d->judge(*entry, path, *found);
    if (d->kept == KeepReason::none && youngerThan(status, d->rules.minimumAge))
        d->kept = KeepReason::tooYoung;
    if (d->kept != KeepReason::none)
        return std::nullopt;
    // The kernel also sees holders the picture cannot (another user's
    // processes, ones that hide their descriptors) and makes others' opens
    // wait until the unlink is done. Where it cannot tell, the picture decides.
    std::optional<FileLease> lease;
    if (S_ISREG(status.st_mode)) {
        lease.emplace(entry->parent, entry->name.c_str(), status);
        if (lease->state() == FileLease::State::inUse)
            d->kept = KeepReason::inUse;
        if (lease->state() == FileLease::State::inUse || lease->state() == FileLease::State::gone)
            return std::nullopt;
    }
    if (d->rules.dryRun)
        return bytesFreed(status);
    // The lease, if any, is held until after the unlink. Someone who may write
    // this folder could still put another entry under the name meanwhile; in
    // a sticky folder only under a name of their own, which is theirs to lose.
    if (::unlinkat(entry->parent, entry->name.c_str(), 0) != 0) {
        d->kept = errno == ENOENT ? KeepReason::none : KeepReason::refused;
        return std::nullopt;
    }
    return bytesFreed(status);
}

bool PosixOsServices::resetAttributes(std::string_view path)
{
    // Nothing to change: unlinking needs no write permission on the file
    // itself, so deleteFile() takes a read-only file as it is, and an entry
    // it keeps keeps its mode. True when the entry is one of the user's own,
    // on the folder's mount, that deleteFile() may judge.
    d->lastListing.reset();
    const auto entry = d->root.locate(path);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    return found && !S_ISLNK(found->status.st_mode) && d->root.onFolderMount(*found) && d->ownedByUser(found->status);
}

bool PosixOsServices::removeFolder(std::string_view path)
{
    d->lastListing.reset();
    d->kept = KeepReason::none;
    const auto entry = d->root.locate(path);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    // A file, a link or nothing at all is left as it is.
    if (!found || !S_ISDIR(found->status.st_mode))
        return false;
    d->kept = d->judge(*entry, path, *found);
    if (d->kept != KeepReason::none || d->rules.dryRun)
        return false;
    // Removes only an empty folder, and never through a link.
    if (::unlinkat(entry->parent, entry->name.c_str(), AT_REMOVEDIR) == 0) {
        // It may be the folder kept for the next change.
        d->root.forgetFolder();
        return true;
    }
    if (errno == EBUSY)
        d->kept = KeepReason::mountPoint;
    else if (errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST)
        d->kept = KeepReason::refused;
    return false;
}

std::string PosixOsServices::tempPath() { return d->root.path(); }

void PosixOsServices::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace belmarin
