#include "platform/linux/SystemTrees.h"

#include "platform/FolderPrefix.h"
#include "platform/linux/FileId.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/in-use/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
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

// A system tree or a temporary place named by its file system and the path
// inside it, as a mount's root field names the folder the mount shows.
struct PlaceInFileSystem {
    FolderInFileSystem folder;
    bool temporary = false;
};

void appendPlacesInFileSystems(const std::vector<MountLine> &table, const std::vector<std::string> &paths,
                               bool temporary, std::vector<PlaceInFileSystem> &places)
{
    for (const std::string &path : paths) {
        char *resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            continue;
        if (auto located = locateInMountTable(table, resolved))
            places.push_back({std::move(*located), temporary});
        std::free(resolved);
    }
}

// Whether the folder `mount` shows comes from inside a system tree and not
// from one of its temporary places: the nearest of them decides, as on the
// way up. Mapped through the mounts that hold the trees, a path inside a file
// system is never taken for the same path from the root directory: a
// container's volume may well come from the host's /var.
bool comesFromSystemTree(const MountLine &mount, const std::vector<PlaceInFileSystem> &places)
{
    const PlaceInFileSystem *nearest = nullptr;
    for (const PlaceInFileSystem &place : places) {
        if (place.folder.device == mount.device && partBelow(folderPrefix(place.folder.path), mount.root) &&
            (!nearest || place.folder.path.size() > nearest->folder.path.size()))
            nearest = &place;
    }
    return nearest && !nearest->temporary;
}

// The first ids useradd gives to people; below are the system's accounts.
constexpr uid_t kFirstPersonsUid = 1000;
constexpr uid_t kNobody = 65534;

// The home of a person's account on one line of /etc/passwd
// (name:password:uid:gid:comment:home:shell), or nothing.
std::string_view personsHome(std::string_view line)
{
    std::array<std::string_view, 7> fields{};
    for (std::string_view &field : fields) {
        const std::size_t end = line.find(':');
        field = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    }
    uid_t uid = 0;
    const std::string_view uidText = fields[2];
    const auto parsed = std::from_chars(uidText.data(), uidText.data() + uidText.size(), uid);
    if (parsed.ec != std::errc() || parsed.ptr != uidText.data() + uidText.size() || uid < kFirstPersonsUid ||
        uid == kNobody || !fields[5].starts_with('/'))
        return {};
    return fields[5];
}

}  // namespace

std::vector<std::string> peoplesHomeFolders()
{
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
    const std::vector<std::string> treePaths(kSystemTrees.begin(), kSystemTrees.end());
    const std::vector<std::string> placePaths{"/var/tmp", "/dev/shm", "/run/user/" + std::to_string(::geteuid())};
    const std::vector<FileId> trees = idsOf(treePaths);
    const std::vector<FileId> temporaryPlaces = idsOf(placePaths);
    const std::vector<MountLine> mounts = ownMountTable();
    std::vector<PlaceInFileSystem> places;
    appendPlacesInFileSystems(mounts, treePaths, false, places);
    appendPlacesInFileSystems(mounts, placePaths, true, places);
    UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    struct stat status {};
    if (!current || ::fstat(current.get(), &status) != 0)
        return true;
    // Upwards through "..", which is never a link, to the root: the nearest of
    // a temporary place and a system tree decides. ".." from the root of a
    // bind mount leaves the tree its folder comes from: there the mount table
    // tells where that is.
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
        const MountLine *mount = mountHolding(mounts, current.get());
        if (mount && mount != mountHolding(mounts, parent.get()) && comesFromSystemTree(*mount, places))
            return true;
        current = std::move(parent);
        status = parentStatus;
    }
}

}  // namespace belmarin
