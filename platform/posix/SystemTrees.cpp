/*
 * Tells whether a folder lies in one of the system's trees, comparing folders by device and inode
 * rather than by name. `inSystemTree` walks up from the folder through ".", one parent at a time,
 * until it meets a temporary place, a system tree or the root. It refuses whenever a step cannot
 * be taken. `peoplesHomeFolders` lists "/home" and the homes of people's accounts read from
 * /etc/passwd.
 */
#include "platform/posix/SystemTrees.h"

#include "platform/posix/FileId.h"
#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

namespace {

constexpr std::array kSystemTrees = {"/etc",  "/usr",   "/var",   "/boot", "/efi",  "/opt",
                                     "/srv",  "/bin",   "/sbin",  "/lib",  "/lib32", "/lib64",
                                     "/libx32", "/run", "/snap",  "/dev",  "/proc", "/sys"};

// A path that does not exist or, after links are followed, is not a folder is left out: a system
// without "/lib64" adds nothing for it.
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

// The first ids useradd gives to people; below are the system's accounts.
constexpr uid_t kFirstPersonsUid = 1000;
constexpr uid_t kNobody = 65534;

// The home of a person's account on one line of /etc/passwd
// (name:password:uid:gid:comment:home:shell), or nothing.
std::string_view personsHome(std::string_view line)
{
    // Fields past the seventh are ignored; a line with fewer leaves the rest empty, and an empty
    // uid fails to parse.
    std::array<std::string_view, 7> fields{};
    for (std::string_view &field : fields) {
        const std::size_t end = line.find(':');
        field = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    }
    uid_t uid = 0;
    const std::string_view uidText = fields[2];
    const auto parsed = std::from_chars(uidText.data(), uidText.data() + uidText.size(), uid);
    // Refused: a uid that is not a whole number, as "10a0", one below 1000, nobody's 65534, or a
    // home that is not absolute.
    if (parsed.ec != std::errc() || parsed.ptr != uidText.data() + uidText.size() || uid < kFirstPersonsUid ||
        uid == kNobody || !fields[5].starts_with('/'))
        return {};
    return fields[5];
}

}  // namespace

std::vector<std::string> peoplesHomeFolders()
{
    // "/home" always comes first, even with no person's account listed.
    std::vector<std::string> homes{"/home"};
    std::ifstream passwd("/etc/passwd");
    for (std::string line; std::getline(passwd, line);) {
        if (const std::string_view home = personsHome(line); !home.empty())
            homes.emplace_back(home);
    }
    return homes;
}

bool inSystemTree(int folder)
{
    const std::vector<FileId> trees = idsOf({kSystemTrees.begin(), kSystemTrees.end()});
    // The runtime folder is that of the effective user, the one whose files a clean would touch.
    const std::vector<FileId> temporaryPlaces = idsOf({"/var/tmp", "/dev/shm", "/run/user/" + std::to_string(::geteuid())});
    // A duplicate, so that replacing `current` while walking up never closes the caller's
    // descriptor.
    UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    struct stat status {};
    // A folder that cannot be examined counts as a system tree, so it is refused.
    if (!current || ::fstat(current.get(), &status) != 0)
        return true;
    // Upwards through "..", which is never a link, to the root: the nearest of
    // a temporary place and a system tree decides.
    for (;;) {
        const FileId id{status.st_dev, status.st_ino};
        // Temporary places are checked first at each step, so /var/tmp is allowed although it lies
        // inside /var.
        if (holds(temporaryPlaces, id))
            return false;
        if (holds(trees, id))
            return true;
        UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat parentStatus {};
        // A parent that cannot be reached also counts as a system tree.
        if (!parent || ::fstat(parent.get(), &parentStatus) != 0)
            return true;
        // The root is its own parent; reaching it with no match means the folder lies in no system
        // tree.
        if (FileId{parentStatus.st_dev, parentStatus.st_ino} == id)
            return false;
        current = std::move(parent);
        status = parentStatus;
    }
}

}  // namespace belmarin
