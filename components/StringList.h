// An ordered list of strings, duplicates allowed, kept compact: an item is
// either a text of its own or a name in a folder of the list's folder table,
// and the characters lie back to back in large blocks. A million paths cost
// little more than their names, and a path thousands of folders deep no more
// than its last name.
#pragma once

#include "platform/FolderTable.h"
#include "platform/TextArena.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList &other);
    TStringList &operator=(const TStringList &other);
    // A move takes the items where they lie: a name of the list keeps its
    // address in the list moved to.
    TStringList(TStringList &&other) = default;
    TStringList &operator=(TStringList &&other) = default;
    ~TStringList() = default;

    std::size_t Count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Appends a copy of `text` at the end.
    void Add(std::string_view text);

    // Adds a folder to the folder table: a top folder by its whole path, or
    // a folder by the folder holding it and its name there.
    FolderId AddFolder(std::string_view path) { return folders_.addTop(path); }
    FolderId AddSubfolder(FolderId parent, std::string_view name) { return folders_.addSubfolder(parent, name); }
    // Appends the item that is `folder`'s full path followed by `name`.
    void AddIn(FolderId folder, std::string_view name);
    const FolderTable &Folders() const { return folders_; }
    // The folder the item at `index` lies in; kNoFolder for a text of its own.
    FolderId FolderOf(std::size_t index) const { return items_[index].folder; }
    // Its name in that folder; all of a text of its own.
    std::string_view NameOf(std::size_t index) const { return items_[index].name(); }

    // The item at `index` (from 0), built afresh.
    std::string Get(std::size_t index) const;
    std::string operator[](std::size_t index) const { return Get(index); }

    // Empties the list and its folder table.
    void Clear();

    // Replaces all contents with a copy of `other`.
    void Assign(const TStringList &other);

    std::vector<std::string> toVector() const;

    // Yields every item in order. The reference stays valid until the
    // iterator moves, which is all a range-for needs; the folder's part of a
    // path is built once for a run of items in the same folder.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string *;
        using reference = const std::string &;

        const_iterator() = default;
        const_iterator(const TStringList *list, std::size_t index) : list_(list), index_(index) {}

        reference operator*() const;
        pointer operator->() const { return &**this; }
        const_iterator &operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++index_;
            return old;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.index_ == b.index_; }

    private:
        const TStringList *list_ = nullptr;
        std::size_t index_ = 0;
        mutable std::string path_;
        mutable FolderId pathFolder_ = kNoFolder;  // whose path path_ starts with
        mutable std::size_t folderLength_ = 0;      // bytes of that folder's path
    };

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, items_.size()}; }

private:
    struct Item {
        const char *text;
        std::uint32_t length;
        FolderId folder;  // kNoFolder for a text of its own
        std::string_view name() const { return {text, length}; }
    };

    void push(FolderId folder, std::string_view text);

    std::deque<Item> items_;
    TextArena texts_;
    FolderTable folders_;
};

}  // namespace belmarin
