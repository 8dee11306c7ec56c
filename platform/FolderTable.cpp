#include "platform/FolderTable.h"

#include "platform/PathSeparator.h"

#include <atomic>
#include <stdexcept>
#include <utility>
#include <vector>

namespace belmarin {

namespace {

std::uint64_t newIdentity()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

FolderTable::FolderTable() : identity_(newIdentity()) {}

FolderTable::FolderTable(const FolderTable &other) : identity_(newIdentity()) { copyFrom(other); }

FolderTable &FolderTable::operator=(const FolderTable &other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

FolderTable::FolderTable(FolderTable &&other)
    : nodes_(std::move(other.nodes_)), names_(std::move(other.names_)), identity_(other.identity_)
{
    other.clear();
}

FolderTable &FolderTable::operator=(FolderTable &&other)
{
    if (this != &other) {
        nodes_ = std::move(other.nodes_);
        names_ = std::move(other.names_);
        identity_ = other.identity_;
        other.clear();
    }
    return *this;
}

void FolderTable::copyFrom(const FolderTable &other)
{
    for (const Node &node : other.nodes_)
        nodes_.push_back({names_.store(node.name), node.parent});
}

FolderId FolderTable::addTop(std::string_view path)
{
    if (!path.empty() && path.back() != kPathSeparator) {
        std::string withSeparator(path);
        withSeparator += kPathSeparator;
        return addSubfolder(kNoFolder, withSeparator);
    }
    return addSubfolder(kNoFolder, path);
}

FolderId FolderTable::addSubfolder(FolderId parent, std::string_view name)
{
    if (nodes_.size() >= kNoFolder)
        throw std::length_error("too many folders");
    nodes_.push_back({names_.store(name), parent});
    return static_cast<FolderId>(nodes_.size() - 1);
}

void FolderTable::appendPathOf(FolderId folder, std::string &out) const
{
    std::vector<FolderId> chain;
    std::size_t length = 0;
    for (FolderId at = folder; at != kNoFolder; at = nodes_[at].parent) {
        chain.push_back(at);
        length += nodes_[at].name.size() + 1;
    }
    out.reserve(out.size() + length);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += nodes_[*it].name;
        if (nodes_[*it].parent != kNoFolder)
            out += kPathSeparator;
    }
}

std::string FolderTable::pathOf(FolderId folder) const
{
    std::string path;
    appendPathOf(folder, path);
    return path;
}

void FolderTable::clear()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
    names_.clear();
    identity_ = newIdentity();
}

}  // namespace belmarin
