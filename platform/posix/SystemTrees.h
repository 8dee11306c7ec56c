// The system's own trees. A temporary folder in one of them would have Clean
// empty the system's files: they are refused, with the temporary places they
// hold (/var/tmp, /dev/shm, the user's /run/user/<uid>) allowed again.
#pragma once

namespace belmarin {

// True when the folder open as `folder` is one of the system's trees, or lies
// inside one and not inside one of its temporary places. Folders are compared
// as files, not by name: a link or a bind mount leads to the same answer.
bool inSystemTree(int folder);

}  // namespace belmarin
