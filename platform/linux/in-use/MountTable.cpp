/*
 * Parses mountinfo text into MountLine records and answers three questions about them: which mount
 * an open descriptor lies on, found by the mount id that statx reports; which file system and
 * inner path hold a resolved path; and which entries just below the temporary folder some mount
 * uses, either as a bind source or as the folder a mount covers. Paths are compared through
 * below(), so a folder must be given as its own file system sees it, and a path only counts when
 * its device matches too.
 */
#include "platform/linux/in-use/MountTable.h"

#include "platform/FolderPrefix.h"
#include "platform/linux/in-use/ProcFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>

namespace belmarin {

namespace {

// The kernel writes a blank, tab, newline or backslash in a path as "\ooo".
std::string unescape(std::string_view field)
{
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        unsigned int code = 0;
        // A backslash counts as an escape only when three octal digits follow it, so "\040"
        // becomes a blank and i skips the digits; a short or non-octal sequence is copied as it
        // stands.
        if (field[i] == '\\' && i + 4 <= field.size() &&
            std::from_chars(field.data() + i + 1, field.data() + i + 4, code, 8).ptr == field.data() + i + 4) {
            path.push_back(static_cast<char>(code));
            i += 3;
        } else {
            path.push_back(field[i]);
        }
    }
    return path;
}

// `path` below `folder`, without a leading separator: "" for the folder
// itself, nothing when it lies elsewhere.
std::optional<std::string_view> below(std::string_view folder, std::string_view path)
{
    return partBelow(folderPrefix(folder), path);
}

std::string joined(std::string_view folder, std::string_view relative)
{
    std::string path(folder);
    // An empty part maps a mount point to its root unchanged.
    if (relative.empty())
        return path;
    // The separator is added only when missing, so root "/" joined with "a" gives "/a" and not
    // "//a".
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path += relative;
    return path;
}

void appendIfBelow(const FolderInFileSystem &tempFolder, dev_t device, std::string_view path,
                   std::vector<std::string> &relatives)
{
    // Paths compare only within one file system: the same path on another device is a different
    // folder.
    if (device != tempFolder.device)
        return;
    const auto relative = below(tempFolder.path, path);
    // An empty part is the temporary folder itself, which is not one of its entries.
    if (relative && !relative->empty())
        relatives.emplace_back(*relative);
}

}  // namespace

std::optional<MountLine> parseMountLine(std::string_view line)
{
    const auto id = numberOf<unsigned long>(nextField(line));
    const auto parentId = numberOf<unsigned long>(nextField(line));
    const auto device = deviceOf(nextField(line), 10);
    const std::string_view root = nextField(line);
    const std::string_view mountPoint = nextField(line);
    // The first five fields are id, parent id, decimal major:minor, root and mount point; a short
    // or malformed line is refused.
    if (!id || !parentId || !device || !root.starts_with('/') || !mountPoint.starts_with('/'))
        return std::nullopt;
    // Optional fields come next, as many as there are, then " - " and the type.
    const std::size_t separator = line.find(" - ");
    // Without " - " the line is kept with an empty type.
    std::string_view rest = separator == std::string_view::npos ? std::string_view() : line.substr(separator + 3);
    const std::string_view type = nextField(rest);
    return MountLine{*id, *parentId, *device, unescape(root), unescape(mountPoint), std::string(type)};
}

std::vector<MountLine> parseMountTable(std::string_view text)
{
    std::vector<MountLine> table;
    forEachLine(text, [&](std::string_view line) {
        if (auto mount = parseMountLine(line))
            table.push_back(std::move(*mount));
    });
    return table;
}

std::vector<MountLine> ownMountTable()
{
    // readAll gives an empty string on failure, so an unreadable file yields an empty table.
    return parseMountTable(readAll(AT_FDCWD, "/proc/self/mountinfo"));
}

const MountLine *mountHolding(const std::vector<MountLine> &table, int fd)
{
    struct statx status {};
    // AT_EMPTY_PATH with "" asks about fd itself; a kernel that does not report mount ids leaves
    // STATX_MNT_ID clear in the mask.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 || !(status.stx_mask & STATX_MNT_ID))
        return nullptr;
    const auto mount = std::find_if(table.begin(), table.end(),
                                    [&](const MountLine &line) { return line.id == status.stx_mnt_id; });
    return mount == table.end() ? nullptr : &*mount;
}

std::optional<FolderInFileSystem> locateInMountTable(const std::vector<MountLine> &table, std::string_view resolvedPath)
{
    // The longest mount point on the way wins, and of mounts on the same
    // point the last one, which hides the others.
    const MountLine *holder = nullptr;
    std::string_view rest;
    for (const MountLine &mount : table) {
        const auto relative = below(mount.mountPoint, resolvedPath);
        // Example: "/" and "/tmp" both hold "/tmp/x"; "/tmp" is longer and wins, giving its device
        // and its root joined with "x". With >=, a later mount on the same point replaces an
        // earlier one.
        if (relative && (!holder || mount.mountPoint.size() >= holder->mountPoint.size())) {
            holder = &mount;
            rest = *relative;
        }
    }
    if (!holder)
        return std::nullopt;
    return FolderInFileSystem{holder->device, joined(holder->root, rest)};
}

void appendMountedEntries(const std::vector<MountLine> &table, const FolderInFileSystem &tempFolder,
                          std::vector<std::string> &relatives)
{
    // emplace keeps the first mount of a repeated id.
    std::unordered_map<unsigned long, const MountLine *> byId;
    for (const MountLine &mount : table)
        byId.emplace(mount.id, &mount);
    for (const MountLine &mount : table) {
        // What is mounted: a bind mount's source folder or file.
        appendIfBelow(tempFolder, mount.device, mount.root, relatives);
        // Where: the folder the mount covers, in its parent's file system.
        const auto parent = byId.find(mount.parentId);
        // A mount that is missing its parent, or is its own parent at the top of the tree, covers
        // no folder in another file system.
        if (parent == byId.end() || parent->second == &mount)
            continue;
        const MountLine &under = *parent->second;
        // Example: a parent with root "/" mounted at "/" and a child at "/tmp/foo" give "/tmp/foo"
        // on the parent's device, and "foo" when the temporary folder is "/tmp" there.
        if (const auto inParent = below(under.mountPoint, mount.mountPoint))
            appendIfBelow(tempFolder, under.device, joined(under.root, *inParent), relatives);
    }
}

}  // namespace belmarin
