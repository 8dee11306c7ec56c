// What the running processes hold, as /proc shows it: open descriptors (of
// every thread with a descriptor table of its own), mappings, working and
// root folders, the files their environment names, and the namespaces they
// live in.
#pragma once

#include "platform/FileId.h"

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
    // One process in each network namespace other than this process's own.
    std::vector<pid_t> otherNetworkNamespaces;
    // One process in each mount namespace, this process's own included.
    std::vector<pid_t> mountNamespaces;
    std::size_t processes = 0;
};

// Reads every process this one may look at. False when /proc cannot be read
// or is not the process file system: then nothing about it is known.
// Without privileges only this user's processes show their files.
bool readProcessTable(ProcessTable &table, bool overlay);

}  // namespace belmarin
