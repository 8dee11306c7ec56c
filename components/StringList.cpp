/*
 * Implements the compact list. Each item is kept as a pointer, a length and a folder id, and push
 * stores any non-empty text in the arena. Get and the iterator rebuild a full path by putting the
 * folder table's path in front of the name. Copies go through Assign, which copies the folder
 * table and then pushes each name again, so the copy owns its own characters.
 */
#include "components/StringList.h"

#include <stdexcept>

namespace belmarin {

TStringList::TStringList(const TStringList &other) { Assign(other); }

TStringList &TStringList::operator=(const TStringList &other)
{
    Assign(other);
    return *this;
}

void TStringList::push(FolderId folder, std::string_view text)
{
    // The length is held in 32 bits, so a longer text is refused instead of cut short.
    if (text.size() > UINT32_MAX)
        throw std::length_error("list item too long");
    // An empty text stores nothing and keeps a null pointer, which name() turns into an empty
    // view.
    const char *start = text.empty() ? nullptr : texts_.store(text).data();
    items_.push_back({start, static_cast<std::uint32_t>(text.size()), folder});
}

void TStringList::Add(std::string_view text) { push(kNoFolder, text); }

void TStringList::AddIn(FolderId folder, std::string_view name) { push(folder, name); }

std::string TStringList::Get(std::size_t index) const
{
    const Item &item = items_[index];
    std::string text;
    if (item.folder != kNoFolder)
        folders_.appendPathOf(item.folder, text);
    text += item.name();
    return text;
}

void TStringList::Clear()
{
    items_.clear();
    items_.shrink_to_fit();
    texts_.clear();
    folders_.clear();
}

void TStringList::Assign(const TStringList &other)
{
    // Without this check, self-assignment would Clear the source before reading it.
    if (this == &other)
        return;
    Clear();
    // The copied table numbers its folders as the original does.
    folders_ = other.folders_;
    for (const Item &item : other.items_)
        push(item.folder, item.name());
}

std::vector<std::string> TStringList::toVector() const
{
    std::vector<std::string> items;
    items.reserve(Count());
    for (const std::string &item : *this)
        items.push_back(item);
    return items;
}

TStringList::const_iterator::reference TStringList::const_iterator::operator*() const
{
    const Item &item = list_->items_[index_];
    // The folder prefix is rebuilt only when the folder changes. For example, three items in
    // folder 5 build its path once, and each later item cuts path_ back to folderLength_ bytes
    // before adding its name.
    if (item.folder != pathFolder_) {
        path_.clear();
        if (item.folder != kNoFolder)
            list_->folders_.appendPathOf(item.folder, path_);
        pathFolder_ = item.folder;
        folderLength_ = path_.size();
    }
    path_.resize(folderLength_);
    path_ += item.name();
    return path_;
}

}  // namespace belmarin
