#include "platform/posix/TempRoot.h"

#include "platform/posix/FolderChecks.h"
#include "platform/FolderPrefix.h"
#include "platform/PathNames.h"
#include "platform/posix/NoAtime.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <cstdio>
#include <vector>

namespace belmarin {

namespace {

// The names of `relative`, or nothing when one of them is empty, "." or "..".
// Trailing separators are dropped: a folder path ends with one.
std::optional<std::vector<std::string>> splitNames(std::string_view relative)
{
    std::vector<std::string> names;
    for (const std::string_view name : namesOfPath(relative, '/')) {
        if (!isPlainName(name))
            return std::nullopt;
        names.emplace_back(name);
    }
    return names;
}

UniqueFd duplicate(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// True when every name of `relative` is a plain one: not empty, ".", or "..".
bool onlyPlainNames(std::string_view relative)
{
    const std::vector<std::string_view> names = namesOfPath(relative, '/');
    return std::all_of(names.begin(), names.end(), isPlainName);
}

// Opens `relative` below `base` in one call, the kernel refusing any link,
// any step out of `base` and any mount crossed on the way. Nothing (and
// errno ENOSYS or ENAMETOOLONG) where that call cannot serve: an older kernel,
// or a path longer than one call may take.
UniqueFd openBeneath(int base, std::string_view relative, int flags)
{
    while (!relative.empty() && relative.back() == '/')
        relative.remove_suffix(1);
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    const auto open = [&](int withFlags) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(withFlags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
        return static_cast<int>(::syscall(SYS_openat2, base, path.c_str(), &how, sizeof how));
    };
    if ((flags & O_PATH) != 0)
        return UniqueFd(open(flags));
    return UniqueFd(openWithoutTouching(flags, open));
}

bool callCannotServe(int error) { return error == ENOSYS || error == ENAMETOOLONG || error == E2BIG; }

}  // namespace

std::string configuredTempFolder(const char *tmpdir)
{
    if (tmpdir && *tmpdir)
        return tmpdir;
    return P_tmpdir;
}

TempRoot::TempRoot(std::string configured)
{
    UniqueFd root = openUsableTempFolder(configured, refusal_);
    const auto status = root ? lookUp(root.get(), "") : std::nullopt;
    if (!status) {
        if (refusal_ == TempFolderRefusal::none)
            refusal_ = TempFolderRefusal::inaccessible;
        return;
    }
    mountId_ = status->mountId;
    device_ = status->status.st_dev;
    inode_ = status->status.st_ino;
    path_ = std::move(configured);
    prefix_ = folderPrefix(path_);
    root_ = std::move(root);
}

TempRoot TempRoot::twin() const
{
    TempRoot twin;
    twin.path_ = path_;
    twin.refusal_ = refusal_;
    twin.prefix_ = prefix_;
    if (root_)
        twin.root_ = duplicate(root_.get());
    twin.mountId_ = mountId_;
    twin.device_ = device_;
    twin.inode_ = inode_;
    return twin;
}

std::optional<std::string_view> TempRoot::relativePart(std::string_view path) const
{
    if (!root_)
        return std::nullopt;
    return partBelow(prefix_, path);
}

bool TempRoot::onRootMount(int fd) const
{
    const auto status = lookUp(fd, "");
    return status && onFolderMount(*status);
}

bool TempRoot::onFolderMount(const EntryStatus &entry) const
{
    // Bind mounts share the device; the mount id tells them apart where the
    // kernel gives it.
    if (mountId_ && entry.mountId)
        return *entry.mountId == *mountId_;
    return entry.status.st_dev == device_;
}

UniqueFd TempRoot::walk(std::string_view relative, int flags) const
{
    if (!onlyPlainNames(relative))
        return {};
    UniqueFd folder = openBeneath(root_.get(), relative, flags);
    if (folder || !callCannotServe(errno))
        return folder;
    // One name at a time: slower, but no length limit and no newer kernel needed.
    const auto names = splitNames(relative);
    folder = duplicate(root_.get());
    for (const std::string &name : *names) {
        folder.reset(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder || !onRootMount(folder.get()))
            return {};
    }
    if (flags == (O_PATH | O_DIRECTORY))
        return folder;
    return UniqueFd(
        openWithoutTouching(flags | O_CLOEXEC, [&](int withFlags) { return ::openat(folder.get(), ".", withFlags); }));
}

std::optional<TempRoot::Entry> TempRoot::locate(std::string_view path)
{
    const auto relative = relativePart(path);
    if (!relative)
        return std::nullopt;
    std::string_view rest = *relative;
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    const std::size_t slash = rest.rfind('/');
    const std::string_view folderPart = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    if (folderPart.empty())
        return Entry{root_.get(), std::string(name)};
    if (!walked_ || folderPart != walkedFolder_ || !walkedFolderInPlace()) {
        forgetFolder();
        UniqueFd folder = walk(folderPart, O_PATH | O_DIRECTORY);
        if (!folder)
            return std::nullopt;
        walked_ = std::move(folder);
        ++walks_;
        walkedFolder_ = folderPart;
        walkedUp_ = "..";
        for (const char c : folderPart)
            if (c == '/')
                walkedUp_ += "/..";
    }
    return Entry{walked_.get(), std::string(name), walks_};
}

bool TempRoot::walkedFolderInPlace() const
{
    // A folder has one parent, so the one at its depth above it is the
    // temporary folder only while it lies there. One lookup instead of a walk;
    // ".." is never a link.
    struct stat above {};
    if (walkedUp_.size() >= PATH_MAX)
        return false;
    return ::fstatat(walked_.get(), walkedUp_.c_str(), &above, AT_SYMLINK_NOFOLLOW) == 0 &&
           above.st_dev == device_ && above.st_ino == inode_;
}

void TempRoot::forgetFolder()
{
    walked_.reset();
    walkedFolder_.clear();
    walkedUp_.clear();
}

UniqueFd TempRoot::openForReading(std::string_view path) const
{
    const auto relative = relativePart(path);
    if (!relative) {
        const std::string name(path);
        return UniqueFd(openWithoutTouching(O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                                            [&](int flags) { return ::open(name.c_str(), flags); }));
    }
    return walk(*relative, O_RDONLY | O_DIRECTORY);
}

UniqueFd TempRoot::openChildForReading(const UniqueFd &folder, std::string_view name) const
{
    if (!folder || name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return {};
    UniqueFd child = openBeneath(folder.get(), name, O_RDONLY | O_DIRECTORY);
    if (child || !callCannotServe(errno))
        return child;
    const std::string ownName(name);
    child.reset(openWithoutTouching(O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC,
                                    [&](int flags) { return ::openat(folder.get(), ownName.c_str(), flags); }));
    if (!child || !onRootMount(child.get()))
        return {};
    return child;
}

}  // namespace belmarin
