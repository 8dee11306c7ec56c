// Keeps many short texts back to back in large blocks, so that a million
// names cost little more than their own bytes and never move once stored.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace belmarin {

class TextArena {
public:
    TextArena() = default;
    TextArena(TextArena &&) noexcept = default;
    TextArena &operator=(TextArena &&) noexcept = default;
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    // A copy of `text`, valid until clear(); a NUL follows it.
    std::string_view store(std::string_view text);

    void clear();

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *next_ = nullptr;       // first free byte of blocks_.back()
    std::size_t blockFree_ = 0;  // bytes left after next_
};

}  // namespace belmarin
