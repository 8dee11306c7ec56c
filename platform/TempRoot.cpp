/*
 * Resolves paths below a configured temporary folder through one descriptor opened on it at
 * construction, then walks name by name with O_NOFOLLOW and stays on that folder's mount. When the
 * folder is unusable the constructor leaves root_ empty, and relativePart then refuses every path.
 * locate splits a path into a parent descriptor and a final name, and keeps the last parent it
 * walked in walked_ until other names are asked or forgetFolder drops it. openForReading walks
 * afresh each time.
 */
#include "platform/TempRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace belmarin {

namespace {

// The names of `relative`, or nothing when one of them is empty, "." or "..".
// Trailing separators are dropped: a folder path ends with one.
std::optional<std::vector<std::string>> splitNames(std::string_view relative)
{
    // Example: "a/b/" gives {"a","b"}, "a//b" gives nothing because of its empty name, and an
    // empty text gives an empty list.
    while (!relative.empty() && relative.back() == '/')
        relative.remove_suffix(1);
    std::vector<std::string> names;
    while (!relative.empty()) {
        const std::size_t end = relative.find('/');
        const std::string_view name = relative.substr(0, end);
        if (name.empty() || name == "." || name == "..")
            return std::nullopt;
        names.emplace_back(name);
        relative.remove_prefix(end == std::string_view::npos ? relative.size() : end + 1);
    }
    return names;
}

UniqueFd duplicate(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

}  // namespace

std::string configuredTempFolder(const char *tmpdir)
{
    // An unset or empty TMPDIR falls back to the C library's P_tmpdir.
    if (tmpdir && *tmpdir)
        return tmpdir;
    return P_tmpdir;
}

TempRoot::TempRoot(std::string configured)
{
    // A relative path would follow the working folder around.
    if (configured.empty() || configured.front() != '/')
        return;
    // AT_EACCESS checks with the effective user and group, the ones later opens use.
    if (::faccessat(AT_FDCWD, configured.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        return;
    // The folder itself may be a link (a system may point its temporary
    // folder elsewhere); nothing below it is followed.
    UniqueFd root(::open(configured.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        return;
    struct statx status {};
    if (::statx(root.get(), "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0)
        return;
    // When the kernel leaves STATX_MNT_ID out of the mask, mountId_ stays empty and onRootMount
    // compares devices instead.
    if (status.stx_mask & STATX_MNT_ID)
        mountId_ = status.stx_mnt_id;
    device_ = makedev(status.stx_dev_major, status.stx_dev_minor);

    path_ = std::move(configured);
    prefix_ = path_;
    // The prefix ends in exactly one slash: "/tmp//" gives "/tmp/", so "/tmp/x" lies inside and
    // "/tmpx" does not.
    while (!prefix_.empty() && prefix_.back() == '/')
        prefix_.pop_back();
    prefix_ += '/';
    root_ = std::move(root);
}

std::optional<std::string_view> TempRoot::relativePart(std::string_view path) const
{
    if (!root_)
        return std::nullopt;
    const std::string_view base(prefix_.data(), prefix_.size() - 1);
    if (path.starts_with(prefix_))
        return path.substr(prefix_.size());
    // The root itself has an empty relative part.
    if (path == base)
        return std::string_view();
    return std::nullopt;
}

bool TempRoot::onRootMount(int fd) const
{
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) != 0)
        return false;
    // Bind mounts share the device; the mount id tells them apart where the
    // kernel gives it.
    if (mountId_ && (status.stx_mask & STATX_MNT_ID))
        return status.stx_mnt_id == *mountId_;
    return makedev(status.stx_dev_major, status.stx_dev_minor) == device_;
}

std::optional<TempRoot::Entry> TempRoot::locate(std::string_view path)
{
    const auto relative = relativePart(path);
    if (!relative)
        return std::nullopt;
    auto names = splitNames(*relative);
    if (!names || names->empty())
        return std::nullopt;
    std::string name = std::move(names->back());
    names->pop_back();
    // A name right below the root needs no walk, since the root descriptor is its folder.
    if (names->empty())
        return Entry{root_.get(), std::move(name)};

    // forgetFolder runs first, so a walk that fails midway leaves no cached folder behind.
    if (!walked_ || *names != walkedNames_) {
        forgetFolder();
        UniqueFd folder = duplicate(root_.get());
        for (const std::string &step : *names) {
            // Each step refuses links and any folder on another mount than the root.
            folder.reset(::openat(folder.get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder || !onRootMount(folder.get()))
                return std::nullopt;
        }
        walked_ = std::move(folder);
        walkedNames_ = std::move(*names);
    }
    return Entry{walked_.get(), std::move(name)};
}

void TempRoot::forgetFolder()
{
    walked_.reset();
    walkedNames_.clear();
}

UniqueFd TempRoot::openForReading(std::string_view path) const
{
    const auto relative = relativePart(path);
    if (!relative)
        return UniqueFd(::open(std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto names = splitNames(*relative);
    if (!names)
        return {};

    UniqueFd folder = duplicate(root_.get());
    for (const std::string &name : *names) {
        if (!folder)
            break;
        folder.reset(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder)
        return {};
    // The walk holds O_PATH descriptors; reopening "." gives one whose entries can be read.
    return UniqueFd(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace belmarin
