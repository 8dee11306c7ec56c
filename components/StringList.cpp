#include "components/StringList.h"

#include <cstring>

namespace belmarin {

namespace {
// Large enough that the allocator hands it out by mmap and the slack of the
// last block stays small next to a big list.
constexpr std::size_t kBlockSize = 256 * 1024;
}  // namespace

TStringList::TStringList(const TStringList &other) { Assign(other); }

TStringList &TStringList::operator=(const TStringList &other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

char *TStringList::reserve(std::size_t length)
{
    if (length > blockFree_) {
        // An item longer than a block gets a block of its own.
        const std::size_t size = length > kBlockSize ? length : kBlockSize;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = blocks_.back().get();
        blockFree_ = size;
    }
    char *start = next_;
    next_ += length;
    blockFree_ -= length;
    return start;
}

void TStringList::Add(std::string_view text)
{
    if (text.empty()) {
        items_.emplace_back();
        return;
    }
    char *start = reserve(text.size());
    std::memcpy(start, text.data(), text.size());
    items_.emplace_back(start, text.size());
}

void TStringList::Clear()
{
    items_.clear();
    items_.shrink_to_fit();
    blocks_.clear();
    next_ = nullptr;
    blockFree_ = 0;
}

void TStringList::Assign(const TStringList &other)
{
    if (this == &other)
        return;
    Clear();
    for (std::string_view item : other.items_)
        Add(item);
}

std::vector<std::string> TStringList::toVector() const
{
    return {items_.begin(), items_.end()};
}

}  // namespace belmarin
