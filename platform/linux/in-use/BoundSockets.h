// Socket files that a live socket is bound to: deleting one would cut its
// server off from every later client.
#pragma once

#include "platform/linux/FileId.h"

#include <sys/types.h>

#include <vector>

namespace belmarin {

// Appends the file of every bound local socket in this network namespace.
// Asks the kernel's socket table, which knows the file even when the socket
// was bound by a relative path. False when the table could not be read whole.
bool appendBoundSocketFiles(std::vector<FileId> &ids);

// The same for the network namespace the process `pid` lives in: a short-lived
// thread enters it (which needs privileges there) and asks its socket table.
// False when the namespace cannot be entered or its table cannot be read.
bool appendBoundSocketFilesOf(pid_t pid, std::vector<FileId> &ids);

}  // namespace belmarin
