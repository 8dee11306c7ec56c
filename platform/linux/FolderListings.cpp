#include "platform/linux/FolderListings.h"

#include "platform/linux/EntryAttributes.h"
#include "platform/linux/NoAtime.h"
#include "platform/linux/TempRoot.h"
#include "platform/Wildcard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace belmarin {

namespace {

bool isDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// The names of one folder kept from its subfolders' listing for the entries'
// that follows: a folder of more is read again rather than held, so that a
// million long names cost no more than a few megabytes here.
constexpr std::size_t kMostNamesKept = 4U << 20U;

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

template <typename Visit>
void FolderListings::Listing::forEach(const Visit &visit) const
{
    std::string_view rest = entries;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        const auto type = static_cast<unsigned char>(rest[end + 1]);
        visit(rest.substr(0, end), type);
        rest.remove_prefix(end + 2);
    }
}

UniqueFd FolderListings::open(const FolderTable &folders, FolderId folder, bool &belowTemp)
{
    const FolderId parent = folders.parentOf(folder);
    if (parent != kNoFolder) {
        if (const OpenFolders::Held *holder = held_.find(folders.identity(), parent)) {
            belowTemp = holder->belowTemp;
            const std::string_view name = folders.nameOf(folder);
            return belowTemp ? root_.openChildForReading(holder->fd, name) : openChildOutside(holder->fd, name);
        }
    }
    const std::string path = folders.pathOf(folder);
    belowTemp = root_.holds(path);
    return root_.openForReading(path);
}

bool FolderListings::ownedByOther(const FolderTable &folders, FolderId folder)
{
    struct stat status {};
    const FolderId parent = folders.parentOf(folder);
    const OpenFolders::Held *holder = parent != kNoFolder ? held_.find(folders.identity(), parent) : nullptr;
    const int found = holder ? ::fstatat(holder->fd.get(), std::string(folders.nameOf(folder)).c_str(), &status,
                                         AT_SYMLINK_NOFOLLOW)
                             : ::lstat(folders.pathOf(folder).c_str(), &status);
    return found == 0 && status.st_uid != ::geteuid();
}

template <typename Visit>
std::optional<FolderListings::Listing> FolderListings::read(const FolderTable &folders, FolderId folder,
                                                            std::size_t mostKept, FolderListing &outcome,
                                                            const Visit &visit)
{
    Listing listing;
    listing.table = folders.identity();
    listing.folder = folder;
    listing.fd = open(folders, folder, listing.belowTemp);
    outcome = FolderListing::read;
    if (!listing.fd) {
        if (errno == EACCES || errno == EPERM)
            outcome = ownedByOther(folders, folder) ? FolderListing::othersUnreadable : FolderListing::unreadable;
        return std::nullopt;
    }
    reader_.forEach(listing.fd, [&](std::string_view name, unsigned char type) {
        if (isDotOrDotDot(name))
            return;
        visit(listing, name, type);
        if (!listing.whole)
            return;
        if (listing.entries.size() + name.size() + 2 > mostKept) {
            listing.whole = false;
            std::string().swap(listing.entries);
            return;
        }
        listing.entries.append(name);
        listing.entries.push_back('\0');
        listing.entries.push_back(static_cast<char>(type));
    });
    return listing;
}

void FolderListings::finish(std::optional<Listing> listing)
{
    if (listing && listing->hasSubfolders)
        held_.keep(listing->table, listing->folder, std::move(listing->fd), listing->belowTemp);
}

FolderListing FolderListings::subfoldersOf(const FolderTable &folders, FolderId folder, const NameSink &sink)
{
    finish(std::exchange(lastListing_, std::nullopt));
    FolderListing outcome{};
    // Each subfolder is named as it is read.
    lastListing_ = read(folders, folder, kMostNamesKept, outcome, [&](Listing &listing, std::string_view name,
                                                                       unsigned char type) {
        bool isFolder = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(listing.fd.get(), name.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(status.st_mode);
        }
        if (!isFolder)
            return;
        listing.hasSubfolders = true;
        sink(name);
    });
    return outcome;
}

FolderListing FolderListings::entriesOf(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                        std::uint32_t mask, const EntrySink &sink)
{
    FolderListing outcome = FolderListing::read;
    std::optional<Listing> listing = std::exchange(lastListing_, std::nullopt);
    if (listing && listing->whole && listing->table == folders.identity() && listing->folder == folder) {
        listing->forEach([&](std::string_view name, unsigned char type) {
            sendEntry(*listing, name, type, wildcard, mask, sink);
        });
    } else {
        // Read afresh, each entry sent as it is read and none kept.
        finish(std::move(listing));
        listing = read(folders, folder, 0, outcome, [&](const Listing &reading, std::string_view name,
                                                        unsigned char type) {
            sendEntry(reading, name, type, wildcard, mask, sink);
        });
    }
    finish(std::move(listing));
    return outcome;
}

void FolderListings::sendEntry(const Listing &listing, std::string_view name, unsigned char type,
                               std::string_view wildcard, std::uint32_t mask, const EntrySink &sink) const
{
    constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MNT_ID;
    struct statx status {};
    const bool everyName = wildcard == "*" || wildcard == "*.*";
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
    // Another file system mounted on the entry: listed, but its bytes are
    // not the folder's. A folder reached below the temporary folder is on its
    // mount, or it would not have been opened; elsewhere mounts are not told
    // apart.
    const bool mountPoint =
        listing.belowTemp && !MountOf(status).sameAs(MountOf(root_.mountId(), root_.device()));
    sink(DirEntry{name, attributes, mountPoint ? 0 : sizeOf(entryStatus)});
}

}  // namespace belmarin
