// An ordered list of strings, duplicates allowed, kept compact: the characters
// of all items lie back to back in large blocks, so that a million paths cost
// little more than their own bytes.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList &other);
    TStringList &operator=(const TStringList &other);

    std::size_t Count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Appends a copy of `text` at the end.
    void Add(std::string_view text);

    // The item at `index` (from 0). The view stays valid until Clear or Assign.
    std::string_view Get(std::size_t index) const { return items_[index]; }
    std::string_view operator[](std::size_t index) const { return items_[index]; }

    void Clear();

    // Replaces all contents with a copy of `other`.
    void Assign(const TStringList &other);

    std::vector<std::string> toVector() const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    char *reserve(std::size_t length);

    // A deque never moves its elements, so growing costs no copy of the index.
    std::deque<std::string_view> items_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *next_ = nullptr;       // first free byte of blocks_.back()
    std::size_t blockFree_ = 0;  // bytes left after next_
};

}  // namespace belmarin
