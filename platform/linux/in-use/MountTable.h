// Which folders below the temporary folder a mount uses, in any mount
// namespace: removing one would detach a mount another namespace relies on
// (since Linux 3.18 rmdir does that), or pull a service's private folder
// from under it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// One line of /proc/<pid>/mountinfo.
struct MountLine {
    unsigned long id = 0;
    unsigned long parentId = 0;
    dev_t device = 0;
    std::string root;        // the mounted folder, inside its own file system
    std::string mountPoint;  // where it is mounted, as the process sees it
    std::string type;        // the file system's type, such as "tmpfs"
};

std::optional<MountLine> parseMountLine(std::string_view line);

std::vector<MountLine> parseMountTable(std::string_view text);

// This process's own mount table; empty when it cannot be read.
std::vector<MountLine> ownMountTable();

// The mount that the folder or file open as `fd` lies on, in `table` (this
// process's own); null when the kernel does not tell or the table lacks it.
const MountLine *mountHolding(const std::vector<MountLine> &table, int fd);

// A folder named by its file system and its path inside that file system.
struct FolderInFileSystem {
    dev_t device = 0;
    std::string path;  // from the file system's own root
};

// The file system that holds `resolvedPath` in `table` (this process's own),
// and the path inside it.
std::optional<FolderInFileSystem> locateInMountTable(const std::vector<MountLine> &table, std::string_view resolvedPath);

// Appends, for every mount in `table` (one namespace's), the entries below
// `tempFolder` that it is mounted on or mounts elsewhere, as paths relative to
// the temporary folder.
void appendMountedEntries(const std::vector<MountLine> &table, const FolderInFileSystem &tempFolder,
                          std::vector<std::string> &relatives);

}  // namespace belmarin
