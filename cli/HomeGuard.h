// The services already refuse a relative path, a missing or unusable folder
// and the root folder. A command run from a timer with a wrong TMPDIR could
// still aim at the user's home: that, and any folder holding it, is refused
// here too.
#pragma once

#include <string>

namespace belmarin::cli {

// True when `folder` is the user's home folder, or a folder above it.
bool holdsHomeFolder(const std::string &folder);

}  // namespace belmarin::cli
