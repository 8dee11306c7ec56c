// Qt keeps sockets and locks in a runtime folder. When XDG_RUNTIME_DIR is not
// set (sudo, su, ssh -X, containers) it makes one inside the temporary
// folder, where Scan would report it and Clean delete it.
#pragma once

#include <sys/types.h>

#include <string>

namespace belmarin {

// Where the runtime folder of `uid` should be: `runUserRoot`/<uid> when that
// is a real folder the user owns with mode 0700, as the system makes it and
// as Qt requires, else a folder made with mode 0700 at
// `cacheFolder`/belmarin/runtime. Empty when neither can be had.
std::string chooseRuntimeFolder(uid_t uid, const std::string &runUserRoot, const std::string &cacheFolder);

// Sets XDG_RUNTIME_DIR to chooseRuntimeFolder()'s answer for this user when
// it is not set. Call it before the application object is made.
void provideRuntimeFolder(const std::string &runUserRoot = "/run/user");

}  // namespace belmarin
