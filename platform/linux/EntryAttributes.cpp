/*
 * Turns what the kernel reports about a folder entry into the program's attribute word and byte
 * size. lookUp() fetches that report with one statx call, copies it into a struct stat, and adds
 * the mount id and birth time when the kernel supplies them; attributesOf() and sizeOf() then read
 * only that stat.
 */
#include "platform/linux/EntryAttributes.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

namespace belmarin {

std::uint32_t attributesOf(std::string_view name, const struct stat &status)
{
    const mode_t type = status.st_mode & S_IFMT;
    std::uint32_t attributes = 0;
    // Only the type bits choose the class. A link, or any type not listed, adds nothing here.
    switch (type) {
    case S_IFDIR:
        attributes |= faDirectory;
        break;
    case S_IFREG:
        attributes |= faArchive;
        break;
    case S_IFSOCK:
    case S_IFIFO:
    case S_IFCHR:
    case S_IFBLK:
        attributes |= faSystem;
        break;
    default:
        break;
    }
    // A link's own permission bits mean nothing; what it points to is not
    // looked at.
    if (type != S_IFLNK && (status.st_mode & S_IWUSR) == 0)
        attributes |= faReadOnly;
    // "." and ".." stay plain folders, as they are there.
    if (name.size() > 1 && name.front() == '.' && name != "..")
        attributes |= faHidden;
    // A writable link named "x" collects no bit, so it comes back as faNormal.
    return attributes == 0 ? faNormal : attributes;
}

std::uint64_t sizeOf(const struct stat &status)
{
    // Folders, links and devices count as empty, and so does a negative size.
    if (!S_ISREG(status.st_mode) || status.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<EntryStatus> lookUp(int folder, const char *name)
{
    // An empty name needs AT_EMPTY_PATH, or statx would fail instead of describing `folder`
    // itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
    struct statx found {};
    if (::statx(folder, name, flags, STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &found) != 0)
        return std::nullopt;
    EntryStatus entry;
    struct stat &status = entry.status;
    status.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
    status.st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
    status.st_ino = found.stx_ino;
    status.st_mode = found.stx_mode;
    status.st_nlink = found.stx_nlink;
    status.st_uid = found.stx_uid;
    status.st_gid = found.stx_gid;
    status.st_size = static_cast<off_t>(found.stx_size);
    status.st_blksize = found.stx_blksize;
    status.st_blocks = static_cast<blkcnt_t>(found.stx_blocks);
    status.st_atim = {found.stx_atime.tv_sec, found.stx_atime.tv_nsec};
    status.st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
    status.st_ctim = {found.stx_ctime.tv_sec, found.stx_ctime.tv_nsec};
    // Birth time and mount id are only asked for. Each is kept only where stx_mask shows the
    // kernel filled it in.
    if (found.stx_mask & STATX_MNT_ID)
        entry.mountId = found.stx_mnt_id;
    if (found.stx_mask & STATX_BTIME)
        entry.born = std::pair(found.stx_btime.tv_sec, found.stx_btime.tv_nsec);
    return entry;
}

}  // namespace belmarin
