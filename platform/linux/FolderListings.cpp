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

#include <algorithm>
#include <cerrno>
#include <thread>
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

// Whether an entry read is a folder; `type` is its DT_ value, and `name`
// ends with a NUL.
bool isFolderEntry(const FolderRead &listing, std::string_view name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat status {};
    return ::fstatat(listing.fd.get(), name.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FolderListings::FolderListings(const TempRoot &root)
    : root_(root),
      lookAhead_([this, reader = std::make_shared<FolderReader>()](const FolderToRead &folder) {
          return readAhead(*reader, folder);
      })
{
}

FolderListings::~FolderListings() = default;

void FolderListings::forget()
{
    lastListing_.reset();
    lookAhead_.clear();
    changedTable_ = walk_.table;
    walk_ = {};
}

FolderToRead FolderListings::toRead(const FolderTable &folders, FolderId folder, bool current)
{
    FolderToRead result;
    result.table = folders.identity();
    result.folder = folder;
    const FolderId parent = folders.parentOf(folder);
    if (parent != kNoFolder) {
        const OpenFolders::Held *holder =
            current ? held_.find(folders.identity(), parent) : held_.peek(folders.identity(), parent);
        if (holder) {
            result.parent = holder->fd;
            result.belowTemp = holder->belowTemp;
            result.name = folders.nameOf(folder);
            return result;
        }
    }
    result.path = folders.pathOf(folder);
    return result;
}

template <typename Visit>
FolderRead FolderListings::read(FolderReader &reader, const FolderToRead &folder, std::size_t mostKept,
                                const Visit &visit) const
{
    FolderRead listing;
    listing.table = folder.table;
    listing.folder = folder.folder;
    if (folder.parent) {
        listing.belowTemp = folder.belowTemp;
        listing.fd = folder.belowTemp ? root_.openChildForReading(*folder.parent, folder.name)
                                      : openChildOutside(*folder.parent, folder.name);
    } else {
        listing.belowTemp = root_.holds(folder.path);
        listing.fd = root_.openForReading(folder.path);
    }
    if (!listing.fd) {
        if (errno == EACCES || errno == EPERM) {
            // Whether it belongs to a user other than the running one.
            struct stat status {};
            const int found = folder.parent ? ::fstatat(folder.parent->get(), folder.name.c_str(), &status,
                                                        AT_SYMLINK_NOFOLLOW)
                                            : ::lstat(folder.path.c_str(), &status);
            listing.outcome = found == 0 && status.st_uid != ::geteuid() ? FolderListing::othersUnreadable
                                                                         : FolderListing::unreadable;
        }
        return listing;
    }
    reader.forEach(listing.fd, [&](std::string_view name, unsigned char type) {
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

FolderRead FolderListings::readAhead(FolderReader &reader, const FolderToRead &folder) const
{
    // A folder of more names is read again when the walk comes to it.
    constexpr std::size_t kMostNamesAhead = 1U << 20U;
    FolderRead listing = read(reader, folder, kMostNamesAhead,
                              [](FolderRead &reading, std::string_view name, unsigned char &type) {
        if (isFolderEntry(reading, name, type)) {
            type = DT_DIR;
            reading.hasSubfolders = true;
        }
    });
    listing.readAhead = true;
    if (!listing.whole)
        listing.fd.reset();  // the walk reads it again when it comes to it
    if (!listing.fd)
        return listing;
    listing.lookedUpWildcard = folder.wildcard;
    listing.lookedUpMask = folder.mask;
    listing.forEach([&](std::string_view name, unsigned char type) {
        listing.lookedUp.push_back(lookUp(listing, name, type, folder.wildcard, folder.mask).value_or(LookedUp{}));
    });
    if (!listing.hasSubfolders)
        listing.fd.reset();  // nothing more to open from it
    return listing;
}

void FolderListings::queueAhead(const FolderTable &folders, FolderId current)
{
    // On one core the two threads would only take turns.
    static const bool twoCores = std::thread::hardware_concurrency() >= 2;
    if (!twoCores || walk_.table != folders.identity())
        return;
    const FolderId last = lookAhead_.lastQueued(folders.identity());
    FolderId next = last == kNoFolder ? current + 1 : std::max(last + 1, current + 1);
    for (; next < folders.size() && next - current <= FolderLookAhead::kReach; ++next) {
        FolderToRead folder = toRead(folders, next, false);
        folder.wildcard = walk_.wildcard;
        folder.mask = walk_.mask;
        lookAhead_.queue(std::move(folder));
    }
}

void FolderListings::finish(std::optional<FolderRead> listing)
{
    if (listing && listing->hasSubfolders && listing->fd)
        held_.keep(listing->table, listing->folder, std::move(listing->fd), listing->belowTemp);
}

FolderListing FolderListings::subfoldersOf(const FolderTable &folders, FolderId folder, const NameSink &sink)
{
    finish(std::exchange(lastListing_, std::nullopt));
    queueAhead(folders, folder);
    // Each subfolder is named as it is read.
    const auto sendSubfolder = [&](FolderRead &listing, std::string_view name, unsigned char type) {
        if (!isFolderEntry(listing, name, type))
            return;
        listing.hasSubfolders = true;
        sink(name);
    };
    std::optional<FolderRead> taken =
        lookAhead_.take(
            folders.identity(), folder,
            [&](const FolderToRead &toBeRead) { return read(reader_, toBeRead, kMostNamesKept, sendSubfolder); },
            [&](const FolderToRead &further) { return readAhead(reader_, further); });
    // One read ahead with too many names to hold is read again now.
    const bool usable = taken && (!taken->readAhead || taken->whole);
    FolderRead listing = usable ? std::move(*taken)
                                : read(reader_, toRead(folders, folder, true), kMostNamesKept, sendSubfolder);
    if (usable && listing.readAhead)
        listing.forEach([&](std::string_view name, unsigned char type) {
            if (type == DT_DIR)
                sink(name);
        });
    const FolderListing outcome = listing.outcome;
    if (listing.fd || (listing.readAhead && outcome == FolderListing::read))
        lastListing_ = std::move(listing);
    return outcome;
}

FolderListing FolderListings::entriesOf(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                        std::uint32_t mask, const EntrySink &sink)
{
    if (folders.identity() != changedTable_ && (walk_.table != folders.identity() || walk_.wildcard != wildcard ||
                                                walk_.mask != mask))
        walk_ = {folders.identity(), std::string(wildcard), mask};
    FolderListing outcome = FolderListing::read;
    const auto lookUpAndSend = [&](const FolderRead &from, std::string_view name, unsigned char type) {
        if (const auto entry = lookUp(from, name, type, wildcard, mask))
            sink(DirEntry{name, entry->attributes, entry->size});
    };
    std::optional<FolderRead> listing = std::exchange(lastListing_, std::nullopt);
    const bool same = listing && listing->whole && listing->table == folders.identity() && listing->folder == folder;
    if (same && listing->readAhead && listing->lookedUpWildcard == wildcard && listing->lookedUpMask == mask) {
        std::size_t index = 0;
        listing->forEach([&](std::string_view name, unsigned char) {
            const LookedUp &entry = listing->lookedUp[index++];
            if (entry.sent)
                sink(DirEntry{name, entry.attributes, entry.size});
        });
    } else if (same && listing->fd) {
        listing->forEach([&](std::string_view name, unsigned char type) { lookUpAndSend(*listing, name, type); });
    } else {
        // Read afresh, each entry sent as it is read and none kept.
        finish(std::move(listing));
        listing = read(reader_, toRead(folders, folder, true), 0, lookUpAndSend);
        outcome = listing->outcome;
    }
    finish(std::move(listing));
    return outcome;
}

std::optional<LookedUp> FolderListings::lookUp(const FolderRead &listing, std::string_view name, unsigned char type,
                                               std::string_view wildcard, std::uint32_t mask) const
{
    constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MNT_ID;
    struct statx status {};
    const bool everyName = wildcard == "*" || wildcard == "*.*";
    if (!everyName && !matchesWildcard(name, wildcard))
        return std::nullopt;
    if (!maskMayLetThrough(name, type, mask))
        return std::nullopt;
    // An entry that vanished since the folder was read is not there.
    if (::statx(listing.fd.get(), name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &status) != 0)
        return std::nullopt;
    const struct stat entryStatus = asStat(status);
    const std::uint32_t attributes = attributesOf(name, entryStatus);
    if (!maskLetsThrough(attributes, mask))
        return std::nullopt;
    // Another file system mounted on the entry: listed, but its bytes are
    // not the folder's. A folder reached below the temporary folder is on its
    // mount, or it would not have been opened; elsewhere mounts are not told
    // apart.
    const bool mountPoint =
        listing.belowTemp && !MountOf(status).sameAs(MountOf(root_.mountId(), root_.device()));
    return LookedUp{mountPoint ? 0 : sizeOf(entryStatus), attributes, true};
}

}  // namespace belmarin
