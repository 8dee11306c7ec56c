#include "platform/linux/RuntimeFolder.h"

#include "platform/linux/FileId.h"
#include "platform/linux/TempRoot.h"
#include "platform/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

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

bool exists(const std::string &path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The temporary folder Qt would fall back to, as the services name it.
std::optional<FileId> temporaryFolder()
{
    struct stat status {};
    if (::stat(configuredTempFolder(std::getenv("TMPDIR")).c_str(), &status) != 0)
        return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}

// True when `folder` exists and neither it nor any folder above it is the
// temporary folder, open for every user to change (as /tmp and /var/tmp are),
// or owned by anyone but root and `uid`: a clean never reaches what Qt keeps
// there, and nobody else can swap a folder on the way for a link.
bool isSafePlace(const std::string &folder, uid_t uid, const std::optional<FileId> &temporary)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(folder, error);
    if (error)
        return false;
    for (;;) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || (status.st_mode & S_IWOTH) != 0 ||
            (status.st_uid != 0 && status.st_uid != uid))
            return false;
        if (temporary && FileId{status.st_dev, status.st_ino} == *temporary)
            return false;
        if (path == path.root_path())
            return true;
        path = path.parent_path();
    }
}

// <cacheFolder>/belmarin/runtime, made private, when the cache folder (or the
// folder it would be made in) is a safe place; empty otherwise. Nothing is
// made in a place that will not do.
std::string privateFolderIn(const std::string &cacheFolder, uid_t uid, const std::optional<FileId> &temporary)
{
    const std::string existing =
        exists(cacheFolder) ? cacheFolder : std::filesystem::path(cacheFolder).parent_path().string();
    if (!isSafePlace(existing, uid, temporary))
        return {};
    const std::string program = cacheFolder + "/belmarin";
    const std::string runtime = program + "/runtime";
    ::mkdir(cacheFolder.c_str(), 0700);  // the parents may not be there yet
    ::mkdir(program.c_str(), 0700);
    return makePrivateFolder(runtime, uid) && isSafePlace(runtime, uid, temporary) ? runtime : std::string();
}

bool isAbsolute(const std::string &path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::vector<std::string> userCacheFolders()
{
    std::vector<std::string> folders;
    if (const auto cache = environmentValue("XDG_CACHE_HOME"); cache && isAbsolute(*cache))
        folders.push_back(*cache);
    for (const std::string &home : homeFolders()) {
        const std::string cache = home + "/.cache";
        if (std::find(folders.begin(), folders.end(), cache) == folders.end())
            folders.push_back(cache);
    }
    return folders;
}

std::string chooseRuntimeFolder(uid_t uid, const std::string &runUserRoot, const std::vector<std::string> &cacheFolders)
{
    const std::optional<FileId> temporary = temporaryFolder();
    const std::string perUser = runUserRoot + "/" + std::to_string(uid);
    if (isPrivateFolder(perUser, uid) && isSafePlace(perUser, uid, temporary))
        return perUser;
    for (const std::string &cacheFolder : cacheFolders) {
        if (!isAbsolute(cacheFolder))
            continue;
        if (std::string runtime = privateFolderIn(cacheFolder, uid, temporary); !runtime.empty())
            return runtime;
    }
    return {};
}

bool provideRuntimeFolder(const std::string &runUserRoot, const std::vector<std::string> &cacheFolders)
{
    if (const char *set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return true;
    // Qt takes a runtime folder only when it is the effective user's.
    const std::string folder = chooseRuntimeFolder(::geteuid(), runUserRoot, cacheFolders);
    return !folder.empty() && ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) == 0;
}

}  // namespace belmarin
