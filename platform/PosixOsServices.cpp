#include "platform/PosixOsServices.h"

#include "platform/DirHandle.h"
#include "platform/EntryAttributes.h"
#include "platform/InUseFiles.h"
#include "platform/TempRoot.h"
#include "platform/Wildcard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The located entry's status and its folder's, not following a link.
bool statusOf(const TempRoot::Entry &entry, struct stat &folder, struct stat &status)
{
    return ::fstat(entry.parent, &folder) == 0 &&
           ::fstatat(entry.parent, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

struct PosixOsServices::Impl {
    TempRoot root{configuredTempFolder(std::getenv("TMPDIR"))};
    std::optional<InUseFiles> inUse;

    DirHandle readFolder(std::string_view folder) const { return belmarin::readFolder(root.openForReading(folder)); }
};

PosixOsServices::PosixOsServices() : d(std::make_unique<Impl>()) {}
PosixOsServices::~PosixOsServices() = default;

void PosixOsServices::enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask,
                                const EntrySink &sink)
{
    const DirHandle dir = d->readFolder(folder);
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!matchesWildcard(name, wildcard))
            continue;
        // An entry that vanished since the folder was read is not there.
        struct stat status {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::uint32_t attributes = attributesOf(name, status);
        if (maskLetsThrough(attributes, mask))
            sink(DirEntry{name, attributes, sizeOf(status)});
    }
}

void PosixOsServices::enumerateSubfolders(std::string_view folder, const NameSink &sink)
{
    const DirHandle dir = d->readFolder(folder);
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir.get())) {
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(status.st_mode);
        }
        if (isFolder)
            sink(entry->d_name);
    }
}

void PosixOsServices::prepareDeletes()
{
    d->inUse = InUseFiles::takePicture();
    d->root.forgetFolder();
}

std::optional<std::uint64_t> PosixOsServices::deleteFile(std::string_view path)
{
    const auto entry = d->root.locate(path);
    struct stat folder {};
    struct stat status {};
    if (!entry || !statusOf(*entry, folder, status))
        return std::nullopt;
    if (S_ISDIR(status.st_mode) || (attributesOf(entry->name, status) & faReadOnly) || !mayChange(folder, status))
        return std::nullopt;
    if (!d->inUse)
        d->inUse = InUseFiles::takePicture();
    if (d->inUse->contains(status))
        return std::nullopt;
    // Another user could put a different entry under this name meanwhile; in a
    // sticky folder only under a name of their own, which is theirs to lose.
    if (::unlinkat(entry->parent, entry->name.c_str(), 0) != 0)
        return std::nullopt;
    return sizeOf(status);
}

bool PosixOsServices::resetAttributes(std::string_view path)
{
    const auto entry = d->root.locate(path);
    if (!entry)
        return false;
    // Held open so that the permission change lands on the entry looked at,
    // not on whatever a link put in its place would lead to.
    const UniqueFd target(::openat(entry->parent, entry->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat folder {};
    struct stat status {};
    if (!target || ::fstat(entry->parent, &folder) != 0 || ::fstat(target.get(), &status) != 0)
        return false;
    if (S_ISLNK(status.st_mode) || !mayChange(folder, status))
        return false;
    if (status.st_mode & S_IWUSR)
        return true;
    const std::string handle = "/proc/self/fd/" + std::to_string(target.get());
    return ::chmod(handle.c_str(), (status.st_mode & 07777) | S_IWUSR) == 0;
}

bool PosixOsServices::removeFolder(std::string_view path)
{
    const auto entry = d->root.locate(path);
    struct stat folder {};
    struct stat status {};
    if (!entry || !statusOf(*entry, folder, status))
        return false;
    if (!S_ISDIR(status.st_mode) || !mayChange(folder, status))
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
