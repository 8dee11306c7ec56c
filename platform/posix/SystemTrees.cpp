#include "platform/posix/SystemTrees.h"

#include "platform/posix/FileId.h"
#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace belmarin {

namespace {

constexpr std::array kSystemTrees = {"/etc",  "/usr",   "/var",   "/boot", "/efi",  "/opt",
                                     "/srv",  "/bin",   "/sbin",  "/lib",  "/lib32", "/lib64",
                                     "/libx32", "/run", "/snap",  "/dev",  "/proc", "/sys"};

std::vector<FileId> idsOf(const std::vector<std::string> &paths)
{
    std::vector<FileId> ids;
    for (const std::string &path : paths) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            ids.push_back({status.st_dev, status.st_ino});
    }
    return ids;
}

bool holds(const std::vector<FileId> &ids, const FileId &id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

bool inSystemTree(int folder)
{
    const std::vector<FileId> trees = idsOf({kSystemTrees.begin(), kSystemTrees.end()});
    const std::vector<FileId> temporaryPlaces = idsOf({"/var/tmp", "/dev/shm", "/run/user/" + std::to_string(::geteuid())});
    UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    struct stat status {};
    if (!current || ::fstat(current.get(), &status) != 0)
        return true;
    // Upwards through "..", which is never a link, to the root: the nearest of
    // a temporary place and a system tree decides.
    for (;;) {
        const FileId id{status.st_dev, status.st_ino};
        if (holds(temporaryPlaces, id))
            return false;
        if (holds(trees, id))
            return true;
        UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat parentStatus {};
        if (!parent || ::fstat(parent.get(), &parentStatus) != 0)
            return true;
        if (FileId{parentStatus.st_dev, parentStatus.st_ino} == id)
            return false;
        current = std::move(parent);
        status = parentStatus;
    }
}

}  // namespace belmarin
