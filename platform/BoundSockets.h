// Socket files that a live socket is bound to: deleting one would cut its
// server off from every later client.
#pragma once

#include "platform/FileId.h"

#include <vector>

namespace belmarin {

// Appends the file of every bound local socket in this network namespace.
// Asks the kernel's socket table, which knows the file even when the socket
// was bound by a relative path. False when the table could not be read whole.
bool appendBoundSocketFiles(std::vector<FileId> &ids);

}  // namespace belmarin
