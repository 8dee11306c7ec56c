// The system's own trees. A temporary folder in one of them would have Clean
// empty the system's files: they are refused, with the temporary places they
// hold (/var/tmp, /dev/shm, the user's /run/user/<uid>) allowed again.
#pragma once

#include <string>
#include <vector>

namespace belmarin {

// True when the folder open as `folder` is one of the system's trees, or lies
// inside one and not inside one of its temporary places. Folders are compared
// as files, not by name: a link or a bind mount leads to the same answer, and
// a folder bound from inside a tree, or lying below one, is the tree's
// wherever it is mounted.
bool inSystemTree(int folder);

// Where people's home folders are: /home, and the home of every person's
// account in /etc/passwd (uid 1000 and above, nobody left out; a service
// account may live in a temporary place). Read from the file itself, which
// any thread may do and which costs no network lookup.
std::vector<std::string> peoplesHomeFolders();

}  // namespace belmarin
