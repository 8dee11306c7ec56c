#include "platform/linux/in-use/InUseFiles.h"

#include "platform/linux/in-use/BoundSockets.h"
#include "platform/linux/in-use/LockFiles.h"
#include "platform/linux/in-use/MountTable.h"
#include "platform/linux/in-use/ProcFiles.h"
#include "platform/linux/in-use/ProcessTable.h"
#include "platform/linux/in-use/StandingEntries.h"
#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <string>
#include <string_view>

namespace belmarin {

namespace {

template <typename T>
void sortUnique(std::vector<T> &items)
{
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

// The temporary folder's path as configured and as resolved, each without a
// trailing separator: processes and tmpfiles.d may name it either way.
std::vector<std::string> namesOfFolder(std::string_view configured)
{
    std::vector<std::string> names;
    std::string name(configured);
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (name.empty())
        return names;
    names.push_back(name);
    if (char *resolved = ::realpath(name.c_str(), nullptr)) {
        if (names.front() != resolved)
            names.emplace_back(resolved);
        std::free(resolved);
    }
    return names;
}

// `path` below one of `folders`, without a leading separator.
std::optional<std::string_view> relativeTo(const std::vector<std::string> &folders, std::string_view path)
{
    for (const std::string &folder : folders) {
        if (path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/')
            return path.substr(folder.size() + 1);
    }
    return std::nullopt;
}

long fileSystemOf(const std::string &folder)
{
    struct statfs fileSystem {};
    return ::statfs(folder.c_str(), &fileSystem) == 0 ? static_cast<long>(fileSystem.f_type) : 0;
}

// The lock table shows every process's locks, in every namespace.
bool appendLockedFiles(std::vector<FileId> &ids)
{
    const UniqueFd locks(::open("/proc/locks", O_RDONLY | O_CLOEXEC));
    if (!locks)
        return false;
    forEachLine(readAll(locks.get()), [&](std::string_view line) {
        if (const auto id = lockedFileOf(line))
            ids.push_back(*id);
    });
    return true;
}

// Sockets bound here and in every other network namespace. One that cannot
// be entered may have a server behind any socket file.
bool appendEverySocketFile(const std::vector<pid_t> &otherNamespaces, std::vector<FileId> &ids)
{
    bool whole = appendBoundSocketFiles(ids);
    for (const pid_t pid : otherNamespaces)
        whole = appendBoundSocketFilesOf(pid, ids) && whole;
    return whole;
}

void appendMountedEntries(const std::vector<pid_t> &mountNamespaces, const FolderInFileSystem &tempFolder,
                          std::vector<std::string> &relatives)
{
    const UniqueFd proc(::open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const pid_t pid : mountNamespaces) {
        const std::string table = readAll(proc.get(), (std::to_string(pid) + "/mountinfo").c_str());
        appendMountedEntries(parseMountTable(table), tempFolder, relatives);
    }
}

// The inodes of the bound sockets on `fileSystem` (the device the socket
// table and the mount table name it by), or of every bound socket when that
// is not known.
std::vector<ino_t> socketInodesOn(const std::optional<dev_t> &fileSystem, const std::vector<FileId> &bound)
{
    std::vector<ino_t> inodes;
    for (const FileId &id : bound) {
        if (!fileSystem || id.device == *fileSystem)
            inodes.push_back(id.inode);
    }
    return inodes;
}

}  // namespace

std::optional<FileId> lockedFileOf(std::string_view line)
{
    // The id is the one field with two colons; "1:" and "->" come before it.
    std::string_view field;
    do {
        field = nextField(line);
    } while (!field.empty() && std::count(field.begin(), field.end(), ':') != 2);
    const std::size_t second = field.rfind(':');
    const auto device = deviceOf(field.substr(0, second), 16);
    const auto inode = numberOf<ino_t>(field.substr(second + 1));
    if (field.empty() || !device || !inode)
        return std::nullopt;
    return FileId{*device, *inode};
}

std::shared_ptr<const TmpfilesRules> InUseFiles::systemRules(std::string_view tempFolder,
                                                             const PictureSources &sources)
{
    const std::vector<std::string> folderNames = namesOfFolder(tempFolder);
    if (folderNames.empty())
        return std::make_shared<const TmpfilesRules>();
    return std::make_shared<const TmpfilesRules>(
        TmpfilesRules::read(sources.tmpfilesFolders, folderNames, SpecifierValues::ofThisMachine()));
}

InUseFiles InUseFiles::takePicture(std::string_view tempFolder, const PictureSources &sources)
{
    return takePicture(tempFolder, systemRules(tempFolder, sources));
}

InUseFiles InUseFiles::takePicture(std::string_view tempFolder, std::shared_ptr<const TmpfilesRules> rules,
                                   const EnvironmentLimits &limits)
{
    InUseFiles picture;
    struct timespec begun {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &begun);
    picture.begunOnWallClock_ = BirthTime(begun.tv_sec, static_cast<std::uint32_t>(begun.tv_nsec));
    picture.tmpfiles_ = std::move(rules);
    picture.fill(tempFolder, limits);
    picture.takenAt_ = std::chrono::steady_clock::now();
    return picture;
}

void InUseFiles::fill(std::string_view tempFolder, const EnvironmentLimits &limits)
{
    const std::vector<std::string> folderNames = namesOfFolder(tempFolder);
    const long fileSystem = folderNames.empty() ? 0 : fileSystemOf(folderNames.front());
    const bool overlay = fileSystem == OVERLAYFS_SUPER_MAGIC;

    ProcessTable table;
    complete_ = readProcessTable(table, overlay, limits);
    processesSeen_ = table.processes;
    unreadableProcesses_ = table.unreadable;
    if (!complete_)
        return;
    users_ = std::move(table.users);
    sortUnique(users_);
    ids_ = std::move(table.files);
    // Where the temporary folder lies, as the kernel's tables name a file
    // system's device.
    const auto located = folderNames.empty() ? std::nullopt : locateInMountTable(ownMountTable(), folderNames.back());
    // Inotify watches and the socket table name the file system's device,
    // which stat gives only where a file system is one volume: a btrfs
    // subvolume has a device of its own, and an overlay file may show a
    // layer's.
    const bool byInode = overlay || fileSystem == BTRFS_SUPER_MAGIC;
    for (const FileId &watched : table.watched) {
        if (byInode)
            inodes_.push_back(watched.inode);
        else
            ids_.push_back(watched);
    }

    std::vector<FileId> locked;
    complete_ = appendLockedFiles(locked);
    std::vector<FileId> bound;
    everySocketLive_ = !appendEverySocketFile(table.otherNetworkNamespaces, bound);
    ids_.insert(ids_.end(), locked.begin(), locked.end());
    ids_.insert(ids_.end(), bound.begin(), bound.end());
    sortUnique(ids_);
    if (overlay) {
        inodes_.insert(inodes_.end(), table.mappedInodes.begin(), table.mappedInodes.end());
        for (const FileId &id : locked)
            inodes_.push_back(id.inode);
    }
    sortUnique(inodes_);
    // All of a btrfs file system's subvolumes share its device in the table;
    // a socket bound through an overlay's layer names the layer's.
    if (byInode)
        socketInodes_ = socketInodesOn(overlay || !located ? std::nullopt : std::optional(located->device), bound);
    sortUnique(socketInodes_);

    if (folderNames.empty())
        return;
    for (const std::string &path : table.paths) {
        if (const auto relative = relativeTo(folderNames, path))
            namedEntries_.emplace_back(*relative);
    }
    if (located)
        appendMountedEntries(table.mountNamespaces, *located, namedEntries_);
    sortUnique(namedEntries_);
}

KeepReason InUseFiles::judgeFile(const EntryFacts &entry) const
{
    if (isStandingEntry(entry.relative, false) || (tmpfiles_ && tmpfiles_->keeps(entry.relative)))
        return KeepReason::systemExcluded;
    if (contains(entry.status) || isNamed(entry.relative) || isLiveCredentialCache(entry))
        return KeepReason::inUse;
    if (isLiveLockFile(entry.parent, entry.name, entry.status) || isLiveLockLink(entry.parent, entry.name, entry.status))
        return KeepReason::liveLock;
    return KeepReason::none;
}

KeepReason InUseFiles::judgeFolder(const EntryFacts &entry) const
{
    if (isStandingEntry(entry.relative, true) || (tmpfiles_ && tmpfiles_->keeps(entry.relative)))
        return KeepReason::systemExcluded;
    if (contains(entry.status) || isNamed(entry.relative) || isLiveCredentialCache(entry))
        return KeepReason::inUse;
    return KeepReason::none;
}

bool InUseFiles::contains(const struct stat &status) const
{
    if (S_ISSOCK(status.st_mode) &&
        (everySocketLive_ || std::binary_search(socketInodes_.begin(), socketInodes_.end(), status.st_ino)))
        return true;
    return std::binary_search(ids_.begin(), ids_.end(), FileId{status.st_dev, status.st_ino}) ||
           std::binary_search(inodes_.begin(), inodes_.end(), status.st_ino);
}

bool InUseFiles::isNamed(std::string_view relative) const
{
    return std::binary_search(namedEntries_.begin(), namedEntries_.end(), relative, std::less<>());
}

// No environment names a user's default cache, yet every Kerberos program of
// theirs reads its tickets there, as it would one that KRB5CCNAME names.
bool InUseFiles::isLiveCredentialCache(const EntryFacts &entry) const
{
    const auto user = credentialCacheUser(entry.relative);
    return user && std::binary_search(users_.begin(), users_.end(), *user);
}

}  // namespace belmarin
