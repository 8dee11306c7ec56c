// The changes of a clean, shared out between this thread and, where the
// deletes give them, a few delete workers on threads of their own: changes
// in different folders do not wait for each other in the kernel. Files are
// shared out by folder, folders by the subtree of the temporary folder they
// lie in, as a folder must wait for what it holds.
#pragma once

#include "cleaner/Reports.h"
#include "components/StringList.h"
#include "components/WorkMonitor.h"
#include "platform/OsServices.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// What the deletes did, with every list in the order of the files.
struct FileDeletes {
    std::int64_t removed = 0;
    std::int64_t bytes = 0;  // at most INT64_MAX
    std::vector<KeptEntry> kept;
    std::vector<std::string> deleted;  // filled when asked for
    bool stopped = false;              // a stop came before every file had its turn
};

// How the changes are made and followed.
struct ChangeOptions {
    // Entries it keeps are kept for the user's rule, left as they are.
    std::function<bool(std::string_view path)> keptByRule;
    WorkMonitor *monitor = nullptr;  // counts each entry judged; its stop ends the changes
    bool listDeleted = false;        // fills FileDeletes::deleted
    // Entries it keeps lie in a folder kept whole (WholeFolders.h), left as they are.
    std::function<bool(std::string_view path)> keptWhole;

    // Why an entry stays before the services are asked, or KeepReason::none.
    KeepReason keptAhead(std::string_view path) const
    {
        if (keptByRule && keptByRule(path))
            return KeepReason::rule;
        if (keptWhole && keptWhole(path))
            return KeepReason::wholeFolder;
        return KeepReason::none;
    }
};

// Deletes the files of `files` through `deletes` and its workers; the
// entries kept are items of `files`. The outcome is the one deleting them in
// order on this thread would give, save that after a stop other files may
// have had their turn.
FileDeletes deleteFiles(const std::shared_ptr<const TStringList> &files, Deletes &deletes,
                        const ChangeOptions &options);

// Deletes files while the rest are still being found: the finder's thread
// hands them over a folder's files at a time, delete workers take them as
// they come, and the thread joins them once it has handed over the last. The
// outcome is that of deleteFiles() on all the files in the order handed
// over, save that after a stop other files may have had their turn.
class DeletesAsFound {
public:
    // Starts the workers `deletes` give for the cores the machine has.
    DeletesAsFound(Deletes &deletes, ChangeOptions options);
    // Unless finish() came first, what was not yet taken is not deleted.
    ~DeletesAsFound();
    DeletesAsFound(const DeletesAsFound &) = delete;
    DeletesAsFound &operator=(const DeletesAsFound &) = delete;

    // False when the deletes gave too few workers: nobody deletes while
    // the finder walks, and nothing would be gained.
    bool started() const { return !running_.empty(); }

    // Hands over the files of `found` from `from` on, in the order found,
    // every file of a folder in the same batch, so that no two threads
    // delete in one folder. Their names must stay where `found` keeps them
    // until finish(). When the workers fall behind, the calling thread
    // deletes the oldest files waiting before it goes on: what waits stays
    // small, however large or deep the tree.
    void hand(const TStringList &found, std::size_t from);
    // Hands over nothing more, deletes what is still waiting on this thread
    // too, and gives the outcome once all is done. `found` is the list the
    // files were handed from, complete, and its names where they were: the
    // entries kept are its items.
    FileDeletes finish(const std::shared_ptr<const TStringList> &found);

private:
    // Files of a few folders: each folder's path once, the names as `found`
    // keeps them.
    struct Batch {
        struct File {
            std::uint32_t folderPath;  // in folderPaths; UINT32_MAX for a text of its own
            std::size_t index;         // in the list handed from
            std::string_view name;
        };
        std::size_t index = 0;  // in the order handed over
        std::vector<std::string> folderPaths;
        std::vector<File> files;
        std::size_t bytes = 0;  // of the paths held
    };
    class BatchFiles;

    void handBatch(Batch batch);
    // Deletes batch after batch until no more come.
    void deleteBatches(Deleter &deleter);
    void deleteBatch(Deleter &deleter, Batch batch);
    void close(bool dropWaiting);

    const ChangeOptions options_;
    // The one the calling thread deletes through, and one for each thread.
    std::unique_ptr<Deleter> callersWorker_;
    std::vector<std::unique_ptr<Deleter>> workers_;
    std::mutex lock_;
    std::condition_variable handedOver_;
    std::deque<Batch> waiting_;
    std::size_t waitingBytes_ = 0;
    std::vector<FileDeletes> outcomes_;  // one for each batch handed over
    bool closed_ = false;
    std::vector<std::future<void>> running_;  // last: waited for before the rest goes
};

// What the removal of the folders left empty did; kept entries from the last
// of the list to the first.
struct FolderRemovals {
    std::int64_t removed = 0;
    std::vector<KeptEntry> kept;
    bool stopped = false;
};

// Removes the empty folders of `entries`, a breadth-first list of the tree
// below the temporary folder, files among them, from the last to the first,
// so that nested empty folders all go; `options.listDeleted` does nothing.
// The entries kept are items of `entries`. The outcome is the one removing
// them in that order on this thread would give, save that after a stop other
// folders may have had their turn.
FolderRemovals removeEmptyFolders(const std::shared_ptr<const TStringList> &entries, Deletes &deletes,
                                  const ChangeOptions &options);

}  // namespace belmarin
