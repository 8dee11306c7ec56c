#include "platform/PosixOsServices.h"

#include "platform/EntryAttributes.h"
#include "platform/FolderReader.h"
#include "platform/InUseFiles.h"
#include "platform/TempRoot.h"
#include "platform/Wildcard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

namespace belmarin {

namespace {

// A sticky folder is shared: what others keep there is theirs, even where we
// could remove it (as root, or as the owner of the folder).
bool mayChange(const struct stat &folder, const struct stat &entry)
{
    return (folder.st_mode & S_ISVTX) == 0 || entry.st_uid == ::geteuid();
}

// The located entry's status, not following a link.
bool statusOf(const TempRoot::Entry &entry, struct stat &status)
{
    return ::fstatat(entry.parent, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entries of one folder as read at one time, and the folder held open to
// look them up in.
struct Listing {
    std::string folder;
    UniqueFd fd;
    std::string entries;  // each name, a NUL, and its DT_ type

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
    // A tree walk asks for a folder's subfolders and then, at once, for its
    // entries: the names read the first time serve the second, which looks up
    // each entry afresh. Any other call drops them.
    std::optional<Listing> lastListing;

    InUseFiles takePicture() const { return InUseFiles::takePicture(root.path(), sources); }

    std::optional<Listing> read(std::string_view folder)
    {
        Listing listing;
        listing.folder = folder;
        listing.fd = root.openForReading(folder);
        if (!listing.fd)
            return std::nullopt;
        reader.forEach(listing.fd, [&](std::string_view name, unsigned char type) {
            listing.entries.append(name);
            listing.entries.push_back('\0');
            listing.entries.push_back(static_cast<char>(type));
        });
        return listing;
    }
};

PosixOsServices::PosixOsServices(PictureSources sources) : d(std::make_unique<Impl>(std::move(sources))) {}
PosixOsServices::~PosixOsServices() = default;

void PosixOsServices::enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask,
                                const EntrySink &sink)
{
    std::optional<Listing> listing = std::exchange(d->lastListing, std::nullopt);
    if (!listing || listing->folder != folder)
        listing = d->read(folder);
    if (!listing)
        return;
    const bool everyName = wildcard == "*" || wildcard == "*.*";
    listing->forEach([&](std::string_view name, unsigned char type) {
        if (!everyName && !matchesWildcard(name, wildcard))
            return;
        if (!maskMayLetThrough(name, type, mask))
            return;
        // An entry that vanished since the folder was read is not there.
        struct stat status {};
        if (::fstatat(listing->fd.get(), name.data(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        const std::uint32_t attributes = attributesOf(name, status);
        if (maskLetsThrough(attributes, mask))
            sink(DirEntry{name, attributes, sizeOf(status)});
    });
}

void PosixOsServices::enumerateSubfolders(std::string_view folder, const NameSink &sink)
{
    d->lastListing = d->read(folder);
    if (!d->lastListing)
        return;
    const Listing &listing = *d->lastListing;
    listing.forEach([&](std::string_view name, unsigned char type) {
        bool isFolder = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(listing.fd.get(), name.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(status.st_mode);
        }
        if (isFolder)
            sink(name);
    });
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
    struct stat status {};
    if (!entry || !statusOf(*entry, status))
        return std::nullopt;
    if (!mayChange(entry->parentStatus, status)) {
        d->kept = KeepReason::notOwned;
        return std::nullopt;
    }
    // A real clean resets a read-only file and deletes it on the second try.
    const bool readOnly = (attributesOf(entry->name, status) & faReadOnly) && !d->rules.dryRun;
    if (S_ISDIR(status.st_mode) || readOnly) {
        d->kept = KeepReason::refused;
        return std::nullopt;
    }
    if (!d->inUse)
        d->inUse = d->takePicture();
    const EntryFacts facts{entry->parent, entry->name, d->root.relativePath(path), status};
    if (!d->inUse->complete())
        d->kept = KeepReason::unknownUse;
    else
        d->kept = d->inUse->judgeFile(facts);
    if (d->kept != KeepReason::none)
        return std::nullopt;
    if (d->rules.dryRun)
        return sizeOf(status);
    // Another user could put a different entry under this name meanwhile; in a
    // sticky folder only under a name of their own, which is theirs to lose.
    if (::unlinkat(entry->parent, entry->name.c_str(), 0) != 0) {
        d->kept = errno == ENOENT ? KeepReason::none : KeepReason::refused;
        return std::nullopt;
    }
    return sizeOf(status);
}

bool PosixOsServices::resetAttributes(std::string_view path)
{
    d->lastListing.reset();
    if (d->rules.dryRun)
        return false;
    const auto entry = d->root.locate(path);
    if (!entry)
        return false;
    // Held open so that the permission change lands on the entry looked at,
    // not on whatever a link put in its place would lead to.
    const UniqueFd target(::openat(entry->parent, entry->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!target || ::fstat(target.get(), &status) != 0)
        return false;
    if (S_ISLNK(status.st_mode) || !mayChange(entry->parentStatus, status))
        return false;
    if (status.st_mode & S_IWUSR)
        return true;
    const std::string handle = "/proc/self/fd/" + std::to_string(target.get());
    return ::chmod(handle.c_str(), (status.st_mode & 07777) | S_IWUSR) == 0;
}

bool PosixOsServices::removeFolder(std::string_view path)
{
    d->lastListing.reset();
    d->kept = KeepReason::none;
    if (d->rules.dryRun)
        return false;
    const auto entry = d->root.locate(path);
    if (!entry)
        return false;
    // Only a shared folder needs the owner looked up first; elsewhere the
    // call itself refuses anything but an empty folder.
    struct stat status {};
    if ((entry->parentStatus.st_mode & S_ISVTX) &&
        (!statusOf(*entry, status) || !S_ISDIR(status.st_mode) || !mayChange(entry->parentStatus, status)))
        return false;
    // Removes only an empty folder, and never through a link.
    if (::unlinkat(entry->parent, entry->name.c_str(), AT_REMOVEDIR) != 0)
        return false;
    // It may be the folder kept for the next change.
    d->root.forgetFolder();
    return true;
}

std::string PosixOsServices::tempPath() { return d->root.path(); }

void PosixOsServices::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace belmarin
