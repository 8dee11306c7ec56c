// The temporary folder, held open for the life of the services, and the one
// way to reach an entry below it for a change. The folder is shared and
// world-writable: another user can swap a folder for a link between our scan
// and our delete, so the path is walked one name at a time from the held
// folder, never following a link and never entering another mount.
#pragma once

#include "platform/linux/EntryAttributes.h"
#include "platform/linux/FileId.h"
#include "platform/TempFolderRefusal.h"
#include "platform/linux/UniqueFd.h"

#include <sys/stat.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// The folder the environment names: TMPDIR when it is set and not empty,
// the system's default otherwise.
std::string configuredTempFolder(const char *tmpdir);

class TempRoot {
public:
    // Takes `configured` when openUsableTempFolder() accepts it; otherwise
    // there is no usable folder.
    explicit TempRoot(std::string configured);

    // The same folder, held by a descriptor of its own and with no folder
    // walked to yet: another thread changes entries through it.
    TempRoot twin() const;

    // The folder as configured, or empty when it is not usable.
    const std::string &path() const { return path_; }
    // Why path() is empty.
    TempFolderRefusal refusal() const { return refusal_; }

    // An entry below the folder: the folder that holds it, and its name there.
    struct Entry {
        int parent;  // opened with O_PATH; valid until the next locate()
        std::string name;
        // Tells parents apart where a descriptor number is reused: 0 for the
        // temporary folder itself, a new number each time a folder is walked to.
        std::uint64_t parentVisit = 0;
    };

    // Finds the entry `path` names for a change. Nothing for the folder
    // itself, a path outside it, a path with an empty, "." or ".." part, or
    // when a link or a mount point stands on the way.
    std::optional<Entry> locate(std::string_view path);
    // The same for the entry `name` of `folder`.
    std::optional<Entry> locate(std::string_view folder, std::string_view name);

    // The folder last walked to is kept for the next entry in it, as a clean
    // deletes folder by folder, for as long as it is still there under its
    // name and lies inside the temporary folder at the depth its path says;
    // a folder above or below it is reached from it, at any depth for about
    // the cost of a shallow one. Forgetting it makes the next locate() walk
    // from the top again, seeing any folder renamed or replaced meanwhile.
    void forgetFolder();

    // True when the entry lies on the folder's own mount: anything else is a
    // mount point, another file system, whatever lies below it.
    bool onFolderMount(const EntryStatus &entry) const;

    // The part of `path` below the folder, without a leading separator; empty
    // when `path` is not below it.
    std::string_view relativePath(std::string_view path) const { return relativePart(path).value_or(""); }

    // Opens a folder for reading its entries. Below the temporary folder no
    // link is followed; anywhere else the path is opened as it stands.
    // Invalid when there is no such folder or it cannot be read.
    UniqueFd openForReading(std::string_view path) const;

    // True when `path` names the temporary folder or an entry below it.
    bool holds(std::string_view path) const { return relativePart(path).has_value(); }

    // Opens the folder `name` of `folder`, a folder below the temporary folder
    // opened by the two calls here, for reading its entries: never through a
    // link, as "." or "..", or onto another mount. A walk reaches a deep folder
    // this way at the cost of a shallow one.
    UniqueFd openChildForReading(const UniqueFd &folder, std::string_view name) const;

    // The mount every folder opened for reading below the temporary folder
    // is on: its id where the kernel gives one, and its device.
    std::optional<unsigned long long> mountId() const { return mountId_; }
    dev_t device() const { return device_; }

private:
    TempRoot() = default;

    // Opens the folder `relative` names below the temporary folder with
    // `flags`, never through a link, a "." or ".." or another mount.
    UniqueFd walk(std::string_view relative, int flags) const { return walkFrom(root_.get(), relative, flags); }
    // The same below `base`, a folder on the temporary folder's mount.
    UniqueFd walkFrom(int base, std::string_view relative, int flags) const;
    // The same for a part of a path short enough for one call.
    UniqueFd walkPiece(int base, std::string_view relative, int flags) const;

    // Parts of `path` after the folder, or nothing when it is not below it.
    std::optional<std::string_view> relativePart(std::string_view path) const;
    bool onRootMount(int fd) const;
    // Makes the folder `relative` names the one kept, reached the shortest
    // way. False when it cannot be reached.
    bool reach(std::string_view relative);
    // The folder `relative` names reached from the one kept through the
    // deepest folder both lie in, with `depth` set to how many names
    // `relative` has; invalid when they share none or it is not where its
    // path says.
    UniqueFd reachFromWalked(std::string_view relative, std::size_t &depth) const;
    // True when `folder` lies inside the temporary folder at `depth` names
    // below it: not moved out of it, or higher or deeper in it.
    bool inPlace(int folder, std::size_t depth) const;
    // True when the kept folder is still there under its name: not removed,
    // nor replaced by a folder of the same name.
    bool walkedFolderThere() const;

    std::string path_;
    TempFolderRefusal refusal_ = TempFolderRefusal::none;
    std::string prefix_;  // path_ with exactly one separator at the end
    UniqueFd root_;
    std::optional<std::uint64_t> mountId_;
    dev_t device_ = 0;
    ino_t inode_ = 0;

    std::string walkedFolder_;     // walked_'s path below the folder
    std::size_t walkedDepth_ = 0;  // how many names walkedFolder_ has
    std::string walkedFromParent_;  // "../" and walked_'s own name
    FileId walkedId_;
    UniqueFd walked_;
    std::uint64_t walks_ = 0;  // folders walked to so far
};

}  // namespace belmarin
