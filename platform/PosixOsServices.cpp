#include "platform/PosixOsServices.h"

#include "platform/EntryAttributes.h"
#include "platform/FileLease.h"
#include "platform/FolderReader.h"
#include "platform/InUseFiles.h"
#include "platform/TempRoot.h"
#include "platform/Wildcard.h"

#include <fcntl.h>
#include <sys/stat.h>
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
