#include "cleaner/SharedChanges.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

namespace belmarin {

namespace {

// Below this many files for each, another worker costs more than it saves.
constexpr std::size_t kFilesPerWorker = 2048;
// The deletes soon wait on the file system more than on the cores.
constexpr std::size_t kMostWorkers = 4;
// Files wait to be deleted in batches of a few hundred: a few thousand in all,
// and a few megabytes of paths however deep the folders they lie in.
constexpr std::size_t kMostBatchesWaiting = 16;
constexpr std::size_t kMostBytesWaiting = 4U << 20U;
// A batch is handed over once it holds this many files or bytes of paths.
constexpr std::size_t kFilesInBatch = 256;
constexpr std::size_t kBytesInBatch = 256U << 10U;

// Where each part of `files` begins, `parts` of about the same length, each
// moved on to where a folder's files begin; the last entry is the end.
std::vector<std::size_t> partStarts(const TStringList &files, std::size_t parts)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t part = 1; part < parts; ++part) {
        std::size_t start = std::max(starts.back(), files.Count() * part / parts);
        while (start > 0 && start < files.Count() && files.FolderOf(start) != kNoFolder &&
               files.FolderOf(start) == files.FolderOf(start - 1))
            ++start;
        starts.push_back(start);
    }
    starts.push_back(files.Count());
    return starts;
}

// A file to delete: its path, the folder and the name it is made of, and
// where it is in the list it came from.
struct FileToDelete {
    std::string_view path;  // valid until the files move on
    std::string_view folder;
    std::string_view name;
    std::size_t index;

    // `path` ends with the name of `nameLength` bytes found in a folder, or
    // is a text of its own when `inFolder` is false.
    FileToDelete(std::string_view path, bool inFolder, std::size_t nameLength, std::size_t index)
        : path(path), index(index)
    {
        if (inFolder) {
            folder = path.substr(0, path.size() - nameLength);
            name = path.substr(path.size() - nameLength);
        } else {
            std::tie(folder, name) = folderAndName(path);
        }
    }
};

// The files of a list from `begin` up to `end`, each folder's path built once.
class ListedFiles {
public:
    ListedFiles(const TStringList &list, std::size_t begin, std::size_t end)
        : list_(list), path_(&list, begin), index_(begin), end_(end)
    {
    }
    bool done() const { return index_ == end_; }
    FileToDelete current() const
    {
        return {*path_, list_.FolderOf(index_) != kNoFolder, list_.NameOf(index_).size(), index_};
    }
    void next()
    {
        ++path_;
        ++index_;
    }

private:
    const TStringList &list_;
    TStringList::const_iterator path_;
    std::size_t index_;
    std::size_t end_;
};

// Deletes the files through `deleter`, in order; the entries kept are items of `foundIn`.
template <typename Files>
FileDeletes deleteEach(Files files, Deleter &deleter, const ChangeOptions &options,
                       const std::shared_ptr<const TStringList> &foundIn)
{
    FileDeletes done;
    for (; !files.done(); files.next()) {
        if (options.monitor && options.monitor->stopRequested()) {
            done.stopped = true;
            break;
        }
        const FileToDelete file = files.current();
        const auto keep = [&](KeepReason reason) {
            done.kept.push_back({foundIn, file.index, reason});
        };
        if (options.monitor)
            options.monitor->countEntry();
        if (const KeepReason ahead = options.keptAhead(file.path); ahead != KeepReason::none) {
            keep(ahead);
            continue;
        }
        const Removal removal = deleter.deleteFileIn(file.folder, file.name);
        if (!removal) {
            if (removal.kept != KeepReason::none)
                keep(removal.kept);
            continue;
        }
        ++done.removed;
        if (options.listDeleted)
            done.deleted.emplace_back(file.path);
        const auto size = static_cast<std::int64_t>(*removal.freed);
        if (__builtin_add_overflow(done.bytes, size, &done.bytes))
            done.bytes = INT64_MAX;
    }
    return done;
}

void append(FileDeletes &to, FileDeletes &&part)
{
    to.removed += part.removed;
    if (__builtin_add_overflow(to.bytes, part.bytes, &to.bytes))
        to.bytes = INT64_MAX;
    std::move(part.kept.begin(), part.kept.end(), std::back_inserter(to.kept));
    std::move(part.deleted.begin(), part.deleted.end(), std::back_inserter(to.deleted));
    to.stopped = to.stopped || part.stopped;
}

// The threads a clean's changes may keep busy: one a core, up to a few.
std::size_t coresToUse()
{
    return std::min(static_cast<std::size_t>(std::max(1U, std::thread::hardware_concurrency())), kMostWorkers);
}

// As many workers, this thread's part included, as `entries` entries are worth.
std::size_t partsFor(std::size_t entries)
{
    return std::min(coresToUse(), std::max<std::size_t>(1, entries / kFilesPerWorker));
}

// Up to `count` workers, as many as `deletes` give.
std::vector<std::unique_ptr<Deleter>> takeWorkers(Deletes &deletes, std::size_t count)
{
    std::vector<std::unique_ptr<Deleter>> workers;
    while (workers.size() < count) {
        std::unique_ptr<Deleter> worker = deletes.worker();
        if (!worker)
            break;
        workers.push_back(std::move(worker));
    }
    return workers;
}

// Runs `part(0, deletes)` here and `part(i, worker)` for every other part on
// a thread of its own, and gives each part's outcome in the order of the parts.
template <typename Outcome, typename Part>
std::vector<Outcome> runParts(Deletes &deletes, std::vector<std::unique_ptr<Deleter>> &workers, const Part &part)
{
    std::vector<std::future<Outcome>> others;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        Deleter &worker = *workers[i];
        others.push_back(std::async(std::launch::async, [&part, &worker, i] { return part(i + 1, worker); }));
    }
    std::vector<Outcome> outcomes;
    outcomes.push_back(part(0, deletes));
    for (std::future<Outcome> &other : others)
        outcomes.push_back(other.get());
    return outcomes;
}

// Which part each entry of `entries` belongs to: all below the same entry of
// the temporary folder, and that entry itself, to the same part.
std::vector<std::uint8_t> subtreeParts(const TStringList &entries, std::size_t parts)
{
    const FolderTable &folders = entries.Folders();
    const auto partOfName = [parts](std::string_view name) {
        return static_cast<std::uint8_t>(std::hash<std::string_view>{}(name) % parts);
    };
    constexpr std::uint8_t kUnknown = UINT8_MAX;
    std::vector<std::uint8_t> folderPart(folders.size(), kUnknown);
    std::vector<FolderId> chain;
    // A folder's part is that of the folder directly below the top it lies in.
    const auto partOfFolder = [&](FolderId folder) {
        chain.clear();
        while (folderPart[folder] == kUnknown && folders.parentOf(folder) != kNoFolder &&
               folders.parentOf(folders.parentOf(folder)) != kNoFolder) {
            chain.push_back(folder);
            folder = folders.parentOf(folder);
        }
        if (folderPart[folder] == kUnknown)
            folderPart[folder] = folders.parentOf(folder) == kNoFolder ? 0 : partOfName(folders.nameOf(folder));
        for (const FolderId below : chain)
            folderPart[below] = folderPart[folder];
        return folderPart[folder];
    };
    std::vector<std::uint8_t> entryPart(entries.Count(), 0);
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        const FolderId folder = entries.FolderOf(i);
        if (folder == kNoFolder)
            continue;
        entryPart[i] = folders.parentOf(folder) == kNoFolder ? partOfName(entries.NameOf(i)) : partOfFolder(folder);
    }
    return entryPart;
}

// One part's folder removals, with the index of each entry kept.
struct PartRemovals {
    std::int64_t removed = 0;
    std::vector<std::pair<std::size_t, KeptEntry>> kept;
};

}  // namespace

// The files of a batch, each path built from its folder's.
class DeletesAsFound::BatchFiles {
public:
    explicit BatchFiles(const Batch &batch) : batch_(batch) {}
    bool done() const { return index_ == batch_.files.size(); }
    FileToDelete current()
    {
        const Batch::File &file = batch_.files[index_];
        if (file.folderPath == UINT32_MAX)
            return {file.name, false, 0, file.index};
        path_ = batch_.folderPaths[file.folderPath];
        path_ += file.name;
        return {path_, true, file.name.size(), file.index};
    }
    void next() { ++index_; }

private:
    const Batch &batch_;
    std::size_t index_ = 0;
    std::string path_;
};

FileDeletes deleteFiles(const std::shared_ptr<const TStringList> &files, Deletes &deletes, const ChangeOptions &options)
{
    std::vector<std::unique_ptr<Deleter>> workers = takeWorkers(deletes, partsFor(files->Count()) - 1);
    const std::vector<std::size_t> starts = partStarts(*files, workers.size() + 1);
    std::vector<FileDeletes> parts = runParts<FileDeletes>(deletes, workers, [&](std::size_t part, Deleter &deleter) {
        return deleteEach(ListedFiles(*files, starts[part], starts[part + 1]), deleter, options,
                          files);
    });
    FileDeletes done;
    for (FileDeletes &part : parts)
        append(done, std::move(part));
    return done;
}

DeletesAsFound::DeletesAsFound(Deletes &deletes, ChangeOptions options) : options_(std::move(options))
{
    // One worker a core, and at least two: one on a thread of its own, and
    // the caller's, who walks meanwhile and deletes when the workers fall
    // behind and once the walk is done.
    const std::size_t threads = std::max<std::size_t>(2, coresToUse());
    std::vector<std::unique_ptr<Deleter>> given = takeWorkers(deletes, threads);
    if (given.size() < 2)
        return;
    callersWorker_ = std::move(given.back());
    given.pop_back();
    workers_ = std::move(given);
    try {
        for (const std::unique_ptr<Deleter> &worker : workers_)
            running_.push_back(std::async(std::launch::async, [this, &worker = *worker] { deleteBatches(worker); }));
    } catch (...) {
        // No destructor runs: the workers started must be let go here.
        close(true);
        throw;
    }
}

DeletesAsFound::~DeletesAsFound() { close(true); }

void DeletesAsFound::close(bool dropWaiting)
{
    {
        const std::lock_guard guard(lock_);
        closed_ = true;
        if (dropWaiting)
            waiting_.clear();
    }
    handedOver_.notify_all();
}

void DeletesAsFound::hand(const TStringList &found, std::size_t from)
{
    Batch batch;
    FolderId lastFolder = kNoFolder;
    for (std::size_t i = from; i < found.Count(); ++i) {
        const FolderId folder = found.FolderOf(i);
        // A batch ends between folders, so that none is shared out.
        if (folder != lastFolder && (batch.files.size() >= kFilesInBatch || batch.bytes >= kBytesInBatch))
            handBatch(std::exchange(batch, {}));
        if (folder != kNoFolder && folder != lastFolder) {
            batch.folderPaths.push_back(found.Folders().pathOf(folder));
            batch.bytes += batch.folderPaths.back().size();
        }
        lastFolder = folder;
        const std::string_view name = found.NameOf(i);
        const auto folderPath =
            folder == kNoFolder ? UINT32_MAX : static_cast<std::uint32_t>(batch.folderPaths.size() - 1);
        batch.files.push_back({folderPath, i, name});
        batch.bytes += name.size();
    }
    if (!batch.files.empty())
        handBatch(std::move(batch));
}

void DeletesAsFound::handBatch(Batch batch)
{
    std::optional<Batch> ownTurn;
    {
        const std::lock_guard guard(lock_);
        batch.index = outcomes_.size();
        waitingBytes_ += batch.bytes;
        waiting_.push_back(std::move(batch));
        outcomes_.emplace_back();
        if (waiting_.size() > kMostBatchesWaiting || waitingBytes_ > kMostBytesWaiting) {
            ownTurn = std::move(waiting_.front());
            waiting_.pop_front();
            waitingBytes_ -= ownTurn->bytes;
        }
    }
    handedOver_.notify_one();
    if (ownTurn)
        deleteBatch(*callersWorker_, std::move(*ownTurn));
}

void DeletesAsFound::deleteBatch(Deleter &deleter, Batch batch)
{
    // The list is still growing: finish() gives it to what was kept.
    FileDeletes done = deleteEach(BatchFiles(batch), deleter, options_, nullptr);
    const std::lock_guard guard(lock_);
    outcomes_[batch.index] = std::move(done);
}

void DeletesAsFound::deleteBatches(Deleter &deleter)
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock guard(lock_);
            handedOver_.wait(guard, [this] { return closed_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            batch = std::move(waiting_.front());
            waiting_.pop_front();
            waitingBytes_ -= batch.bytes;
        }
        deleteBatch(deleter, std::move(batch));
    }
}

FileDeletes DeletesAsFound::finish(const std::shared_ptr<const TStringList> &found)
{
    close(false);
    if (callersWorker_)
        deleteBatches(*callersWorker_);
    // A worker's failure comes to light here.
    for (std::future<void> &worker : running_)
        worker.get();
    running_.clear();
    FileDeletes done;
    for (FileDeletes &batch : outcomes_)
        append(done, std::move(batch));
    for (KeptEntry &entry : done.kept)
        entry.foundIn = found;
    return done;
}

FolderRemovals removeEmptyFolders(const std::shared_ptr<const TStringList> &listed, Deletes &deletes,
                                  const ChangeOptions &options)
{
    const TStringList &entries = *listed;
    std::vector<std::unique_ptr<Deleter>> workers = takeWorkers(deletes, partsFor(entries.Count()) - 1);
    const std::vector<std::uint8_t> partOf = subtreeParts(entries, workers.size() + 1);
    const auto stopRequested = [&options] { return options.monitor && options.monitor->stopRequested(); };
    std::vector<PartRemovals> parts = runParts<PartRemovals>(deletes, workers, [&](std::size_t part, Deleter &remover) {
        PartRemovals done;
        for (std::size_t i = entries.Count(); i-- > 0 && !stopRequested();) {
            if (partOf[i] != part)
                continue;
            // An item is built from its folder and its name each time it is asked for.
            const std::string path = entries[i];
            const auto keep = [&](KeepReason reason) {
                done.kept.push_back({i, {listed, i, reason}});
            };
            if (options.monitor)
                options.monitor->countEntry();
            if (const KeepReason ahead = options.keptAhead(path); ahead != KeepReason::none) {
                keep(ahead);
                continue;
            }
            const Removal removal = remover.removeFolder(path);
            if (removal)
                ++done.removed;
            else if (removal.kept != KeepReason::none)
                keep(removal.kept);
        }
        return done;
    });
    FolderRemovals done;
    std::vector<std::pair<std::size_t, KeptEntry>> kept;
    for (PartRemovals &part : parts) {
        done.removed += part.removed;
        std::move(part.kept.begin(), part.kept.end(), std::back_inserter(kept));
    }
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (auto &[index, entry] : kept)
        done.kept.push_back(std::move(entry));
    done.stopped = stopRequested();
    return done;
}

}  // namespace belmarin
