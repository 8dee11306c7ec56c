// On Windows the services refuse a relative path, a missing or unusable
// folder and the root folder. A command run with a wrong TMP could still aim
// at the user's home: that, and any folder holding it, is refused here too.
// (The POSIX services refuse it themselves.)
#pragma once

#include <string>

namespace belmarin::cli {

// True when `folder` is the user's home folder, or a folder above it.
bool holdsHomeFolder(const std::string &folder);

}  // namespace belmarin::cli
