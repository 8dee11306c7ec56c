#include "platform/EntryAttributes.h"

namespace belmarin {

std::uint32_t attributesOf(std::string_view name, const struct stat &status)
{
    const mode_t type = status.st_mode & S_IFMT;
    std::uint32_t attributes = 0;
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
    return attributes == 0 ? faNormal : attributes;
}

std::uint64_t sizeOf(const struct stat &status)
{
    if (!S_ISREG(status.st_mode) || status.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool maskLetsThrough(std::uint32_t attributes, std::uint32_t mask)
{
    constexpr std::uint32_t excluding = faHidden | faSystem | faVolumeId | faDirectory;
    return (attributes & excluding & ~mask) == 0;
}

}  // namespace belmarin
