#include "platform/TextArena.h"

#include <cstring>

namespace belmarin {

namespace {
// Large enough that the allocator hands it out by mmap and the slack of the
// last block stays small next to a big list.
constexpr std::size_t kBlockSize = 256 * 1024;
}  // namespace

std::string_view TextArena::store(std::string_view text)
{
    const std::size_t length = text.size() + 1;
    if (length > blockFree_) {
        // A text longer than a block gets a block of its own.
        const std::size_t size = length > kBlockSize ? length : kBlockSize;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = blocks_.back().get();
        blockFree_ = size;
    }
    char *start = next_;
    if (!text.empty())
        std::memcpy(start, text.data(), text.size());
    start[text.size()] = '\0';
    next_ += length;
    blockFree_ -= length;
    return {start, text.size()};
}

void TextArena::clear()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    blockFree_ = 0;
}

}  // namespace belmarin
