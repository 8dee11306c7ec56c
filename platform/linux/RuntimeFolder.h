// Qt keeps sockets and locks in a runtime folder. When XDG_RUNTIME_DIR is not
// set (sudo, su, ssh -X, containers, system accounts) it makes one inside the
// temporary folder, where Scan would report it and Clean delete it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace belmarin {

// The cache folders a runtime folder may be made below, best first:
// $XDG_CACHE_HOME when it is an absolute path, then ~/.cache in each home
// folder the system gives ($HOME, then the account's own).
std::vector<std::string> userCacheFolders();

// Where the runtime folder of `uid` should be: `runUserRoot`/<uid> when that
// is a real folder the user owns with mode 0700, as the system makes it and
// as Qt requires, else a folder made with mode 0700 at <cache>/belmarin/runtime
// in the first of `cacheFolders` where that can be had. Never in or below the
// temporary folder, a folder every user may change, or another user's
// folder. Empty when no folder will do.
std::string chooseRuntimeFolder(uid_t uid, const std::string &runUserRoot,
                                const std::vector<std::string> &cacheFolders);

// Sets XDG_RUNTIME_DIR to chooseRuntimeFolder()'s answer for this user when
// it is not set. Call it before the application object is made. False when
// no folder will do: then Qt would make its own in the temporary folder, and
// the window must not start.
bool provideRuntimeFolder(const std::string &runUserRoot = "/run/user",
                          const std::vector<std::string> &cacheFolders = userCacheFolders());

}  // namespace belmarin
