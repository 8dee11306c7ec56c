// What the running processes hold, as /proc shows it: open descriptors (of
// every thread with a descriptor table of its own), mappings, working and
// root folders, the files their environment names, the namespaces they live
// in, and the users they run as.
#pragma once

#include "platform/linux/FileId.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace belmarin {

struct ProcessTable {
    // Open files and folders, mapped files, working and root folders, and the
    // files XAUTHORITY, ICEAUTHORITY or KRB5CCNAME name.
    std::vector<FileId> files;
    // On overlayfs maps may report a layer's device rather than the one stat
    // gives: there mapped files are also known by inode and by path.
    std::vector<ino_t> mappedInodes;
    // Absolute paths, as each process sees them, of the files its environment
    // names, and on overlayfs of mapped files.
    std::vector<std::string> paths;
    // What inotify descriptors watch.
    std::vector<FileId> watched;
    // One process in each network namespace other than this process's own.
    std::vector<pid_t> otherNetworkNamespaces;
    // One process in each mount namespace, this process's own included.
    std::vector<pid_t> mountNamespaces;
    // The real and effective users of every process in sight, readable or
    // not, in no order and repeated.
    std::vector<uid_t> users;
    std::size_t processes = 0;
    // Processes whose descriptors could not be looked at (by anyone but
    // root), or whose environment or maps were too large to read whole.
    std::size_t unreadable = 0;
    // Those of `unreadable` that were read only up to the limits.
    std::vector<pid_t> partlyRead;
};

// What is read of environments: real ones are a few KiB, but a process may
// carry megabytes, and the picture is taken every second of a clean.
struct EnvironmentLimits {
    std::size_t perProcess = 256 * 1024;
    std::size_t perPicture = 16 * 1024 * 1024;
};

// What is read of maps, a line for each mapping. The kernel writes each line
// afresh, at 5 to 10 ns a byte, and anyone may map a file of a long name tens
// of thousands of times. 1 MiB, some 10,000 mappings, holds a browser or a
// desktop shell; a process with more counts as not read whole. A picture
// reads at most 16 MiB, about a tenth of a second, whoever maps what.
struct MapsLimits {
    std::size_t perProcess = 1024 * 1024;
    std::size_t perPicture = 16 * 1024 * 1024;
};

// Reads every process this one may look at. False when /proc cannot be read
// or is not the process file system: then nothing about it is known.
// Without privileges only this user's processes show their files; the others
// are counted as unreadable.
bool readProcessTable(ProcessTable &table, bool overlay, const EnvironmentLimits &limits = {},
                      const MapsLimits &mapsLimits = {});

}  // namespace belmarin
