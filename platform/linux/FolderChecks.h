// Which folder may serve as the temporary folder. Clean empties it, so a
// folder someone else could have pointed us at, a window on the kernel or on
// the devices, or a folder that holds anyone's home never qualifies.
#pragma once

#include "platform/TempFolderRefusal.h"
#include "platform/linux/UniqueFd.h"

#include <string>

namespace belmarin {

// Opens `configured` (O_PATH) when it is a usable temporary folder:
// - an absolute path to a folder that exists and that the user may read,
//   search and write;
// - owned by the user or by root, and reached through links owned by the
//   user or by root only: another user's link, planted in a shared folder,
//   could lead anywhere;
// - not the root directory, not on a pseudo file system (proc, sysfs, the
//   devices, cgroups and the like);
// - not the user's home folder ($HOME or the account's), nor /home or
//   another person's home, nor any folder that holds one of them;
// - not one of the system's own trees nor inside one, except the temporary
//   places they hold.
// Invalid otherwise, with `refusal` telling why.
UniqueFd openUsableTempFolder(const std::string &configured, TempFolderRefusal &refusal);

}  // namespace belmarin
