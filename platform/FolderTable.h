// The folders of a tree walk, each known by a number: a top folder by its
// whole path, every other folder by the folder it was found in and its name
// there. A folder deep in a tree then costs no more to keep, or to reach from
// the folder that holds it, than one near the top; its full path is built
// only when asked for.
#pragma once

#include "platform/TextArena.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace belmarin {

using FolderId = std::uint32_t;
inline constexpr FolderId kNoFolder = UINT32_MAX;

class FolderTable {
public:
    FolderTable();
    // A copy numbers its folders as the original does, under an identity of
    // its own; so does the original after a move.
    FolderTable(const FolderTable &other);
    FolderTable &operator=(const FolderTable &other);
    FolderTable(FolderTable &&other);
    FolderTable &operator=(FolderTable &&other);
    ~FolderTable() = default;

    // Adds a top folder by its whole path; a separator is put at the end of
    // a path that does not end with one.
    FolderId addTop(std::string_view path);
    // Adds the folder `name` found in `parent`.
    FolderId addSubfolder(FolderId parent, std::string_view name);

    // Folders are numbered from 0 in the order they were added.
    std::size_t size() const { return nodes_.size(); }

    // The folder that holds `folder`; kNoFolder for a top folder.
    FolderId parentOf(FolderId folder) const { return nodes_[folder].parent; }
    // Its name in its parent, or a top folder's whole path; a NUL follows it.
    std::string_view nameOf(FolderId folder) const { return nodes_[folder].name; }

    // The folder's full path, ending with the separator.
    std::string pathOf(FolderId folder) const;
    void appendPathOf(FolderId folder, std::string &out) const;

    // Tells tables apart, and this table before and after a clear(): no two
    // tables in the process, nor two states of one, share a value. Services
    // key what they keep open for a folder by it and the folder's number.
    std::uint64_t identity() const { return identity_; }

    void clear();

private:
    struct Node {
        std::string_view name;
        FolderId parent;
    };

    void copyFrom(const FolderTable &other);

    std::deque<Node> nodes_;
    TextArena names_;
    std::uint64_t identity_;
};

}  // namespace belmarin
