#include "components/FindFile.h"

#include <deque>

namespace belmarin {

namespace {

void appendSeparator(std::string &path)
{
    if (path.empty() || path.back() != kPathSeparator)
        path += kPathSeparator;
}

bool isDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

TFindFile::TFindFile(OsServices &os) : os_(os) {}

void TFindFile::Execute()
{
    searchAttr_ = attributes_.mask();
    files_.Clear();
    totalSize_ = 0;
    dirCount_ = 0;
    fileCount_ = 0;
    stopped_ = false;
    if (BeforeExecute)
        BeforeExecute(*this);
    if (!directory_.empty()) {
        if (recurse_)
            SearchTree(directory_);
        else
            SearchDir(directory_);
    }
    if (AfterExecute)
        AfterExecute(*this);
}

void TFindFile::SearchDir(std::string path)
{
    appendSeparator(path);
    if (OnNewPath)
        OnNewPath(*this, path, abort_);
    if (abort_ || stopped_)
        return;

    const std::size_t folderLength = path.size();
    os_.enumerate(path, filter_, searchAttr_, [&](const DirEntry &entry) {
        if (isDotOrDotDot(entry.name) || stopped_)
            return;
        if (monitor_) {
            if (monitor_->stopRequested()) {
                stopped_ = true;
                return;
            }
            monitor_->countEntry();
        }
        // `path` doubles as the buffer for the entry's full path.
        path.resize(folderLength);
        path += entry.name;
        files_.Add(path);
        // Only a plain folder counts as one; a folder with any further bit
        // (hidden, read-only) counts as a file.
        if (entry.attributes == faDirectory)
            ++dirCount_;
        else
            ++fileCount_;
        const auto size = static_cast<std::int64_t>(entry.size);
        if (__builtin_add_overflow(totalSize_, size, &totalSize_))
            totalSize_ = INT64_MAX;
    });
}

template <typename Queue>
void TFindFile::CollectSubDirs(Queue &workList, const std::string &path)
{
    std::string folder = path;
    appendSeparator(folder);
    os_.enumerateSubfolders(folder, [&](std::string_view name) {
        if (!isDotOrDotDot(name))
            workList.push_back(folder + std::string(name));
    });
}

void TFindFile::SearchTree(std::string root)
{
    // A first-in, first-out queue makes the walk breadth-first: a folder's own
    // entry is listed before anything found inside it, which Clean relies on
    // to remove the deepest folders first.
    std::deque<std::string> workList;
    appendSeparator(root);
    workList.push_back(std::move(root));
    while (!workList.empty()) {
        CollectSubDirs(workList, workList.front());
        SearchDir(workList.front());
        workList.pop_front();
        if (monitor_ && monitor_->stopRequested())
            stopped_ = true;
        if (abort_ || stopped_)
            break;
    }
}

}  // namespace belmarin
