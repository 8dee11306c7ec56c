/*
 * Deletes a list of files on the calling thread and, where the services provide them, on up to
 * three delete workers running as async tasks. It cuts the list into contiguous parts whose starts
 * move forward to folder boundaries, and gives each part to one thread. It then merges the parts'
 * results in list order. Every part checks the shared monitor for a stop before each file, and
 * byte totals saturate at INT64_MAX.
 */
#include "cleaner/FileDeletes.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

namespace belmarin {

namespace {

// Below this many files for each, another worker costs more than it saves.
constexpr std::size_t kFilesPerWorker = 2048;
// The deletes soon wait on the file system more than on the cores.
constexpr std::size_t kMostWorkers = 4;

// Where each part of `files` begins, `parts` of about the same length, each
// moved on to where a folder's files begin; the last entry is the end.
std::vector<std::size_t> partStarts(const TStringList &files, std::size_t parts)
{
    // Each cut starts at Count*part/parts and is never before the previous cut. It then moves
    // forward while the entry shares a folder with the one before it; kNoFolder entries never hold
    // it back. For example, with 10 files and 2 parts the target is 5, and if files 3 to 7 share a
    // folder the cut moves to 8. A single-folder list leaves the later parts empty.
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

template <typename Delete>
FileDeletes deletePart(const TStringList &files, std::size_t begin, std::size_t end, const Delete &remove,
                       const FileDeleteOptions &options)
{
    FileDeletes done;
    for (auto file = TStringList::const_iterator(&files, begin); begin < end; ++file, ++begin) {
        if (options.monitor && options.monitor->stopRequested()) {
            done.stopped = true;
            break;
        }
        const std::string &path = *file;
        // A file kept by the rule is never removed and never counted on the monitor.
        if (options.keptByRule && options.keptByRule(path)) {
            done.kept.push_back({path, KeepReason::rule});
            continue;
        }
        const Removal removal = remove(path);
        if (options.monitor)
            options.monitor->countEntry();
        // A failed removal with no keep reason lands in no list and no count.
        if (!removal) {
            if (removal.kept != KeepReason::none)
                done.kept.push_back({path, removal.kept});
            continue;
        }
        ++done.removed;
        if (options.listDeleted)
            done.deleted.push_back(path);
        // freed is read only after the removal has succeeded.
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

}  // namespace

FileDeletes deleteFiles(const TStringList &files, OsServices &os, const FileDeleteOptions &options)
{
    // For example, 8 hardware threads and 5000 files give min(8, 4, 2) = 2. A hardware_concurrency
    // of 0 counts as 1.
    const std::size_t wanted = std::min({static_cast<std::size_t>(std::max(1U, std::thread::hardware_concurrency())),
                                         kMostWorkers, std::max<std::size_t>(1, files.Count() / kFilesPerWorker)});
    std::vector<std::unique_ptr<DeleteWorker>> workers;
    // The calling thread takes one part itself, so at most wanted-1 workers are asked for. If the
    // services run out, fewer parts are made.
    while (workers.size() + 1 < wanted) {
        std::unique_ptr<DeleteWorker> worker = os.deleteWorker();
        if (!worker)
            break;
        workers.push_back(std::move(worker));
    }
    const std::vector<std::size_t> starts = partStarts(files, workers.size() + 1);
    std::vector<std::future<FileDeletes>> others;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        DeleteWorker &worker = *workers[i];
        // The task refers to files, starts, options and the worker by reference. This holds
        // because every future is waited on below, before any of them goes out of scope.
        others.push_back(std::async(std::launch::async, [&, i] {
            return deletePart(
                files, starts[i + 1], starts[i + 2], [&worker](std::string_view path) { return worker.deleteFile(path); },
                options);
        }));
    }
    FileDeletes done =
        deletePart(files, starts[0], starts[1], [&os](std::string_view path) { return os.deleteFile(path); }, options);
    // Merging in part order keeps every list in file order. get also rethrows anything a task
    // threw.
    for (std::future<FileDeletes> &other : others)
        append(done, other.get());
    return done;
}

}  // namespace belmarin
