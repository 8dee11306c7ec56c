#include "platform/posix/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace belmarin {

namespace {

// A real folder (not a link to one) that `uid` owns.
bool isOwnFolder(const std::string &path, uid_t uid)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid;
}

// A folder as logind makes /run/user/<uid>: real, the user's own, mode 0700.
// Qt rejects any other runtime folder and falls back to one in the
// temporary folder.
bool isPrivateFolder(const std::string &path, uid_t uid)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
           (status.st_mode & 07777) == 0700;
}

// Makes the folder when it is missing; an existing one must be the user's own,
// and is made private, as Qt wants its runtime folder.
bool makePrivateFolder(const std::string &path, uid_t uid)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnFolder(path, uid) && ::chmod(path.c_str(), 0700) == 0;
}

bool isAbsolute(const char *path) { return path && path[0] == '/'; }

// $XDG_CACHE_HOME, or ~/.cache; empty when neither is an absolute path.
std::string userCacheFolder()
{
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); isAbsolute(cache))
        return cache;
    if (const char *home = std::getenv("HOME"); isAbsolute(home))
        return std::string(home) + "/.cache";
    return {};
}

}  // namespace

std::string chooseRuntimeFolder(uid_t uid, const std::string &runUserRoot, const std::string &cacheFolder)
{
    const std::string perUser = runUserRoot + "/" + std::to_string(uid);
    if (isPrivateFolder(perUser, uid))
        return perUser;
    if (cacheFolder.empty())
        return {};
    const std::string program = cacheFolder + "/belmarin";
    const std::string runtime = program + "/runtime";
    ::mkdir(cacheFolder.c_str(), 0700);  // the parents may not be there yet
    ::mkdir(program.c_str(), 0700);
    return makePrivateFolder(runtime, uid) ? runtime : std::string();
}

void provideRuntimeFolder(const std::string &runUserRoot)
{
    if (const char *set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return;
    const std::string folder = chooseRuntimeFolder(::getuid(), runUserRoot, userCacheFolder());
    if (!folder.empty())
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace belmarin
