#include "platform/linux/FolderChecks.h"

#include "platform/linux/FileId.h"
#include "platform/linux/SystemTrees.h"
#include "platform/linux/in-use/MountTable.h"
#include "platform/PathNames.h"
#include "platform/UserFolders.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

namespace belmarin {

namespace {

// Links followed on the way, as the kernel allows.
constexpr int kMaxLinks = 40;

bool ownedByUserOrRoot(const struct stat &status) { return status.st_uid == ::geteuid() || status.st_uid == 0; }

FileId idOf(const struct stat &status) { return {status.st_dev, status.st_ino}; }

// Prepends the names of `path` to `names`; "" and "." are dropped.
void prependNames(std::string_view path, std::deque<std::string> &names)
{
    std::vector<std::string> parts;
    for (const std::string_view name : namesOfPath(path, '/')) {
        if (!name.empty() && name != ".")
            parts.emplace_back(name);
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

UniqueFd openSystemRoot() { return UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// Resolves the absolute `path` one name at a time, following only links
// owned by the user or by root.
UniqueFd openThroughTrustedLinks(const std::string &path)
{
    UniqueFd current = openSystemRoot();
    std::deque<std::string> names;
    prependNames(path, names);
    int links = 0;
    while (current && !names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        UniqueFd next(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (!next || ::fstat(next.get(), &status) != 0)
            return {};
        if (!S_ISLNK(status.st_mode)) {
            current = std::move(next);
            continue;
        }
        if (++links > kMaxLinks || !ownedByUserOrRoot(status))
            return {};
        std::array<char, 4096> target{};
        const ssize_t length = ::readlinkat(next.get(), "", target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) == target.size())
            return {};
        const std::string_view targetPath(target.data(), static_cast<std::size_t>(length));
        prependNames(targetPath, names);
        if (targetPath.front() == '/')
            current = openSystemRoot();
    }
    return current;
}

// The type of the mount `folder` lies on as /proc/self/mountinfo names it;
// empty when it cannot be told.
std::string mountTypeOf(int folder)
{
    const std::vector<MountLine> table = ownMountTable();
    const MountLine *mount = mountHolding(table, folder);
    return mount ? mount->type : std::string();
}

// The kernel's windows on itself and on the devices: deleting there unlinks
// device nodes or changes the system.
bool onPseudoFileSystem(int folder)
{
    constexpr std::array<unsigned long, 20> pseudo = {
        PROC_SUPER_MAGIC,   SYSFS_MAGIC,        DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
        DEBUGFS_MAGIC,      TRACEFS_MAGIC,      SECURITYFS_MAGIC,   EFIVARFS_MAGIC,     BPF_FS_MAGIC,
        PSTOREFS_MAGIC,     SELINUX_MAGIC,      SMACK_MAGIC,        BINFMTFS_MAGIC,     NSFS_MAGIC,
        AUTOFS_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC, 0x62656570 /* configfs */, 0x65735543 /* fusectl */,
        0x19800202 /* mqueue */,
    };
    struct statfs info {};
    if (::fstatfs(folder, &info) != 0)
        return true;
    if (std::find(pseudo.begin(), pseudo.end(), static_cast<unsigned long>(info.f_type)) != pseudo.end())
        return true;
    // devtmpfs reports itself as tmpfs; only the mount table tells them apart.
    return mountTypeOf(folder) == "devtmpfs";
}

// True when `folder` is `home` or one of the folders above it.
bool holdsFolder(const FileId &folder, const std::string &home)
{
    UniqueFd current(::open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!current || ::fstat(current.get(), &status) != 0)
        return false;
    for (;;) {
        if (idOf(status) == folder)
            return true;
        UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat parentStatus {};
        if (!parent || ::fstat(parent.get(), &parentStatus) != 0 || idOf(parentStatus) == idOf(status))
            return false;
        current = std::move(parent);
        status = parentStatus;
    }
}

}  // namespace

UniqueFd openUsableTempFolder(const std::string &configured, TempFolderRefusal &refusal)
{
    const auto refuse = [&refusal](TempFolderRefusal why) {
        refusal = why;
        return UniqueFd();
    };
    refusal = TempFolderRefusal::none;
    // A relative path would follow the working folder around.
    if (configured.empty() || configured.front() != '/')
        return refuse(TempFolderRefusal::notAbsolute);
    struct stat found {};
    if (::stat(configured.c_str(), &found) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return refuse(missing ? TempFolderRefusal::missing : TempFolderRefusal::inaccessible);
    }
    if (!S_ISDIR(found.st_mode))
        return refuse(TempFolderRefusal::notAFolder);
    if (::faccessat(AT_FDCWD, configured.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        return refuse(TempFolderRefusal::inaccessible);
    UniqueFd folder = openThroughTrustedLinks(configured);
    struct stat status {};
    struct stat systemRoot {};
    if (!folder)
        return refuse(TempFolderRefusal::untrustedOwner);
    if (::fstat(folder.get(), &status) != 0)
        return refuse(TempFolderRefusal::inaccessible);
    // Replaced since the look above.
    if (!S_ISDIR(status.st_mode))
        return refuse(TempFolderRefusal::notAFolder);
    if (!ownedByUserOrRoot(status))
        return refuse(TempFolderRefusal::untrustedOwner);
    // Emptying "/" would empty the machine, whatever name leads there.
    if (::stat("/", &systemRoot) != 0 || idOf(status) == idOf(systemRoot))
        return refuse(TempFolderRefusal::systemRoot);
    if (onPseudoFileSystem(folder.get()))
        return refuse(TempFolderRefusal::pseudoFileSystem);
    // Another user's home too: as root, /home is what /root is to root.
    std::vector<std::string> homes = homeFolders();
    const std::vector<std::string> peoples = peoplesHomeFolders();
    homes.insert(homes.end(), peoples.begin(), peoples.end());
    if (std::any_of(homes.begin(), homes.end(), [&](const std::string &home) { return holdsFolder(idOf(status), home); }))
        return refuse(TempFolderRefusal::homeFolder);
    if (inSystemTree(folder.get()))
        return refuse(TempFolderRefusal::systemTree);
    return folder;
}

}  // namespace belmarin
