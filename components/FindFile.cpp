#include "components/FindFile.h"

namespace belmarin {

namespace {

// Often enough for a progress display redrawn a few times a second.
constexpr std::uint64_t kCountBatch = 256;

}  // namespace

TFindFile::TFindFile(OsServices &os) : os_(os) {}

void TFindFile::Execute()
{
    searchAttr_ = attributes_.mask();
    files_.Clear();
    totalSize_ = 0;
    dirCount_ = 0;
    fileCount_ = 0;
    foldersWalked_ = 0;
    stopped_ = false;
    unreadable_.clear();
    othersUnreadable_.clear();
    if (BeforeExecute)
        BeforeExecute(*this);
    if (!directory_.empty()) {
        const FolderId root = files_.AddFolder(directory_);
        if (recurse_)
            SearchTree(root);
        else
            SearchDir(root);
        flushCount();
    }
    if (AfterExecute)
        AfterExecute(*this);
}

void TFindFile::ExecuteUncounted()
{
    struct CountAgainAfter {
        bool &counts;
        ~CountAgainAfter() { counts = true; }
    } countAgain{countsEntries_};
    countsEntries_ = false;
    Execute();
}

void TFindFile::flushCount()
{
    if (monitor_ && uncounted_ > 0)
        monitor_->entries.fetch_add(uncounted_, std::memory_order_relaxed);
    uncounted_ = 0;
}

void TFindFile::countEntry()
{
    if (monitor_ && countsEntries_ && ++uncounted_ == kCountBatch)
        flushCount();
}

void TFindFile::SearchDir(FolderId folder)
{
    ++foldersWalked_;
    if (BeforeEachFolder)
        BeforeEachFolder(*this);
    // Only a handler needs the full path: a deep tree costs nothing for it.
    if (OnNewPath)
        OnNewPath(*this, files_.Folders().pathOf(folder), abort_);
    if (abort_ || stopped_)
        return;

    const FolderListing listing = os_.enumerateFolder(files_.Folders(), folder, filter_, searchAttr_,
                                                      [&](const DirEntry &entry) {
        if (stopped_)
            return;
        if (monitor_) {
            if (monitor_->stopRequested()) {
                stopped_ = true;
                return;
            }
            countEntry();
        }
        files_.AddIn(folder, entry.name);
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
    if (listing == FolderListing::unreadable)
        unreadable_.push_back(files_.Folders().pathOf(folder));
    else if (listing == FolderListing::othersUnreadable)
        othersUnreadable_.push_back(files_.Folders().pathOf(folder));
}

void TFindFile::SearchTree(FolderId root)
{
    // Folders are numbered as they are found, so walking them in number order
    // is a first-in, first-out walk: breadth-first, a folder's own entry
    // listed before anything found inside it, which Clean relies on to remove
    // the deepest folders first.
    // A walk that lists no folders still meets each one once, here.
    const bool countsFolders = (searchAttr_ & faDirectory) == 0;
    for (FolderId folder = root; folder < files_.Folders().size(); ++folder) {
        os_.enumerateFolderSubfolders(files_.Folders(), folder, [&](std::string_view name) {
            files_.AddSubfolder(folder, name);
            if (countsFolders)
                countEntry();
        });
        SearchDir(folder);
        flushCount();
        if (monitor_ && monitor_->stopRequested())
            stopped_ = true;
        if (abort_ || stopped_)
            break;
    }
}

void setToListTree(TFindFile &finder, std::string folder)
{
    TAttrOptions attributes = finder.Attributes();
    attributes.exclude(TAttrOption::ffDirectory);
    finder.SetAttributes(attributes);
    finder.SetDirectory(std::move(folder));
    finder.SetFilter("*.*");
    finder.SetRecurse(true);
}

}  // namespace belmarin
