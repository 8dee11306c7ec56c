#include "platform/linux/TempRoot.h"

#include "platform/linux/FolderChecks.h"
#include "platform/FolderPrefix.h"
#include "platform/OsServices.h"
#include "platform/PathNames.h"
#include "platform/linux/NoAtime.h"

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

// As many levels up as one path of "../.." within PATH_MAX climbs.
constexpr std::size_t kMostLevelsUp = PATH_MAX / 3;

// "../.." for `levels` levels up, 1 to kMostLevelsUp: the end of one long
// path, so that no climb makes a string of its own.
const char *levelsUp(std::size_t levels)
{
    static const std::string mostLevels = [] {
        std::string up = "..";
        for (std::size_t level = 1; level < kMostLevelsUp; ++level)
            up += "/..";
        return up;
    }();
    return mostLevels.c_str() + 3 * (kMostLevelsUp - levels);
}

// Opens the folder `levels` (at least one) above `folder` with O_PATH, a call
// for each kMostLevelsUp of them. ".." is never a link.
UniqueFd openAbove(int folder, std::size_t levels)
{
    UniqueFd above;
    while (levels > 0) {
        const std::size_t climb = std::min(levels, kMostLevelsUp);
        above.reset(::openat(above ? above.get() : folder, levelsUp(climb), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!above)
            return {};
        levels -= climb;
    }
    return above;
}

std::size_t separatorsIn(std::string_view relative)
{
    return static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/'));
}

// How long the folder path both `a` and `b` begin with is, up to the end of a
// name in both: 0 when they do not share the first.
std::size_t sharedFolderLength(std::string_view a, std::string_view b)
{
    // Mostly one lies in the other, which one comparison of the whole tells.
    std::size_t common = std::min(a.size(), b.size());
    if (a.substr(0, common) != b.substr(0, common))
        common = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    const auto endsName = [common](std::string_view path) { return common == path.size() || path[common] == '/'; };
    if (endsName(a) && endsName(b))
        return common;
    const std::size_t separator = a.substr(0, common).rfind('/');
    return separator == std::string_view::npos ? 0 : separator;
}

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

UniqueFd TempRoot::walkFrom(int base, std::string_view relative, int flags) const
{
    if (!onlyPlainNames(relative))
        return {};
    while (!relative.empty() && relative.back() == '/')
        relative.remove_suffix(1);
    // A path longer than one call takes goes in pieces, each ending at a name.
    UniqueFd folder;
    while (relative.size() >= PATH_MAX) {
        const std::size_t end = relative.rfind('/', PATH_MAX - 1);
        if (end == std::string_view::npos)
            return {};
        folder = walkPiece(folder ? folder.get() : base, relative.substr(0, end), O_PATH | O_DIRECTORY);
        if (!folder)
            return {};
        relative.remove_prefix(end + 1);
    }
    return walkPiece(folder ? folder.get() : base, relative, flags);
}

UniqueFd TempRoot::walkPiece(int base, std::string_view relative, int flags) const
{
    UniqueFd folder = openBeneath(base, relative, flags);
    if (folder || !callCannotServe(errno))
        return folder;
    // One name at a time: slower, but no newer kernel needed.
    folder = duplicate(base);
    for (const std::string_view name : namesOfPath(relative, '/')) {
        const std::string ownName(name);
        folder.reset(::openat(folder.get(), ownName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
    const auto [folder, name] = folderAndName(path);
    return locate(folder, name);
}

std::optional<TempRoot::Entry> TempRoot::locate(std::string_view folder, std::string_view name)
{
    const auto relative = relativePart(folder);
    if (!relative || !isPlainName(name) || name.find('/') != std::string_view::npos)
        return std::nullopt;
    std::string_view folderPart = *relative;
    while (!folderPart.empty() && folderPart.back() == '/')
        folderPart.remove_suffix(1);
    if (folderPart.empty())
        return Entry{root_.get(), std::string(name)};
    if (!reach(folderPart))
        return std::nullopt;
    return Entry{walked_.get(), std::string(name), walks_};
}

bool TempRoot::reach(std::string_view relative)
{
    if (walked_ && relative == walkedFolder_) {
        if (walkedFolderThere() && inPlace(walked_.get(), walkedDepth_))
            return true;
        // Moved or removed since: what its path names now is found from the top.
        forgetFolder();
    }
    std::size_t depth = 0;
    UniqueFd folder = reachFromWalked(relative, depth);
    // Wherever it was reached from, the folder counts only where it lies at
    // its depth below the temporary folder: a folder passed on the way may
    // have been moved out of it meanwhile.
    if (!folder) {
        depth = separatorsIn(relative) + 1;
        folder = walk(relative, O_PATH | O_DIRECTORY);
        if (folder && !inPlace(folder.get(), depth))
            folder.reset();
    }
    forgetFolder();
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0)
        return false;
    walked_ = std::move(folder);
    ++walks_;
    walkedFolder_ = relative;
    walkedDepth_ = depth;
    walkedFromParent_ = "../";
    walkedFromParent_ += relative.substr(relative.rfind('/') + 1);
    walkedId_ = {status.st_dev, status.st_ino};
    return true;
}

UniqueFd TempRoot::reachFromWalked(std::string_view relative, std::size_t &depth) const
{
    if (!walked_)
        return {};
    const std::size_t shared = sharedFolderLength(walkedFolder_, relative);
    if (shared == 0)
        return {};
    // Each separator after the shared part begins a name of its own.
    const std::size_t levels = separatorsIn(std::string_view(walkedFolder_).substr(shared));
    const std::string_view below = relative.substr(std::min(shared + 1, relative.size()));
    depth = walkedDepth_ - levels + (below.empty() ? 0 : separatorsIn(below) + 1);
    // Up by ".." to the folder both lie in, then down by name as a walk from
    // the top goes: no link, no other mount. The kept folder may have been
    // moved meanwhile, so where this leads is checked as a walk's end is.
    UniqueFd above;
    if (levels > 0) {
        // Only a folder still there has folders still there above it: one
        // removed keeps a ".." that leads on to others removed.
        if (!walkedFolderThere())
            return {};
        above = openAbove(walked_.get(), levels);
        // ".." from the top of a mount leads onto the one it is mounted on.
        if (!above || !onRootMount(above.get()))
            return {};
    }
    UniqueFd folder = below.empty() ? std::move(above)
                                    : walkFrom(above ? above.get() : walked_.get(), below, O_PATH | O_DIRECTORY);
    if (!folder || !inPlace(folder.get(), depth))
        return {};
    return folder;
}

bool TempRoot::inPlace(int folder, std::size_t depth) const
{
    // A folder has one parent, so the one at its depth above it is the
    // temporary folder only while it lies there: one lookup instead of a
    // walk, or one for each kMostLevelsUp levels of a deeper folder.
    const std::size_t lastClimb = (depth - 1) % kMostLevelsUp + 1;
    UniqueFd nearer;
    if (depth > lastClimb) {
        nearer = openAbove(folder, depth - lastClimb);
        if (!nearer)
            return false;
    }
    struct stat above {};
    return ::fstatat(nearer ? nearer.get() : folder, levelsUp(lastClimb), &above, AT_SYMLINK_NOFOLLOW) == 0 &&
           above.st_dev == device_ && above.st_ino == inode_;
}

bool TempRoot::walkedFolderThere() const
{
    // A folder removed keeps its last parent as "..", so only its name there
    // tells that it is still the folder there.
    struct stat status {};
    return ::fstatat(walked_.get(), walkedFromParent_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           FileId{status.st_dev, status.st_ino} == walkedId_;
}

void TempRoot::forgetFolder()
{
    walked_.reset();
    walkedFolder_.clear();
    walkedDepth_ = 0;
    walkedFromParent_.clear();
    walkedId_ = {};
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
