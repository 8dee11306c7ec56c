/*
 * Implements the operating system services on POSIX by forwarding to three members of `Impl`: a
 * `TempRoot` holding the temporary folder, `FolderListings` reading below it, and a `DeleteJudge`
 * changing it. Each call that changes the folder first makes the listings forget what they hold
 * and then lets the judge act. `deleteWorker` builds a second judge on a twin of the root, so
 * deletes can run beside the services' own. `lastUse` and `fileSystemSize` reach the folder
 * through the root as deletes do.
 */
#include "platform/posix/PosixOsServices.h"

#include "platform/posix/DeleteJudge.h"
#include "platform/posix/FolderListings.h"
#include "platform/posix/TempRoot.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace belmarin {

// The temporary folder, and the two sides that work below it: the listings
// read it, the judge changes it. A change drops the names the listings keep.
struct PosixOsServices::Impl {
    // The clocks call back into the services, so the judge reads time through their now() and
    // monotonicNow(); the lambdas capture the services by reference, and Impl is owned by them
    // through d.
    Impl(const PosixOsServices &services, PictureSources sources, std::string tempFolder)
        : root(std::move(tempFolder)), deletes(root, std::move(sources), [&services] { return services.now(); },
                                               [&services] { return services.monotonicNow(); })
    {
    }

    // Declared first because listings and deletes keep references to it: members are built in
    // declaration order, so it exists before them and is destroyed after them.
    TempRoot root;
    FolderListings listings{root};
    DeleteJudge deletes;
};

// An explicit folder wins; otherwise $TMPDIR is used, or the system default when it is unset or
// empty.
PosixOsServices::PosixOsServices(PictureSources sources, const std::optional<std::string> &tempFolder)
    : d(std::make_unique<Impl>(*this, std::move(sources),
                               tempFolder ? *tempFolder : configuredTempFolder(std::getenv("TMPDIR"))))
{
}
// Defined here, where Impl is complete, as the unique_ptr holding it requires.
PosixOsServices::~PosixOsServices() = default;

void PosixOsServices::enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask,
                                const EntrySink &sink)
{
    d->listings.entriesByPath(folder, wildcard, mask, sink);
}

void PosixOsServices::enumerateSubfolders(std::string_view folder, const NameSink &sink)
{
    d->listings.subfoldersByPath(folder, sink);
}

void PosixOsServices::enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                      std::uint32_t mask, const EntrySink &sink)
{
    d->listings.entriesOf(folders, folder, wildcard, mask, sink);
}

void PosixOsServices::enumerateFolderSubfolders(const FolderTable &folders, FolderId folder, const NameSink &sink)
{
    d->listings.subfoldersOf(folders, folder, sink);
}

// Both answers describe the most recent listing call only.
bool PosixOsServices::lastFolderUnreadable() const { return d->listings.lastUnreadable(); }

bool PosixOsServices::lastUnreadableIsOthers() const { return d->listings.lastUnreadableIsOthers(); }

bool PosixOsServices::prepareDeletes(const DeleteRules &rules)
{
    // Forgetting comes before the change, so no listing kept from before can be used after it.
    d->listings.forget();
    return d->deletes.prepare(rules);
}

Removal PosixOsServices::deleteFile(std::string_view path)
{
    d->listings.forget();
    return d->deletes.deleteFile(path);
}

namespace {

// A judge of its own on a twin of the temporary folder, sharing the
// services' picture, rules and notes of folders.
class PosixDeleteWorker : public DeleteWorker {
public:
    // root_ is declared before deletes_, so it is moved in first and the judge is built on the
    // worker's own twin.
    PosixDeleteWorker(TempRoot root, const DeleteJudge &sharingWith)
        : root_(std::move(root)), deletes_(root_, sharingWith)
    {
    }

    Removal deleteFile(std::string_view path) override { return deletes_.deleteFile(path); }
    Removal removeFolder(std::string_view path) override { return deletes_.removeFolder(path); }

private:
    TempRoot root_;
    DeleteJudge deletes_;
};

}  // namespace

std::unique_ptr<DeleteWorker> PosixOsServices::deleteWorker()
{
    // The twin has a duplicate of the root descriptor, so it stays usable on its own.
    TempRoot twin = d->root.twin();
    // Without a descriptor of its own (or a usable folder), the twin reaches nothing.
    if (!twin.holds(twin.path()))
        return nullptr;
    // Nothing is returned when the twin cannot reach its folder, and the caller gets no worker.
    return std::make_unique<PosixDeleteWorker>(std::move(twin), d->deletes);
}

Removal PosixOsServices::removeFolder(std::string_view path)
{
    d->listings.forget();
    return d->deletes.removeFolder(path);
}

std::optional<std::chrono::system_clock::time_point> PosixOsServices::lastUse(std::string_view path)
{
    // Reached as a delete reaches it: no link followed, no other mount.
    const auto entry = d->root.locate(path);
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    if (!found)
        return std::nullopt;
    const struct stat &status = found->status;
    // The latest of modification, status change and access, in whole seconds: mtime 100, ctime 120
    // and atime 90 give 120.
    const auto seconds = std::max({status.st_mtim.tv_sec, status.st_ctim.tv_sec, status.st_atim.tv_sec});
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::optional<std::uint64_t> PosixOsServices::fileSystemSize()
{
    // When the root was refused or cannot be opened, no size is told.
    const UniqueFd folder = d->root.openForReading(d->root.path());
    struct statvfs fileSystem {};
    if (!folder.valid() || ::fstatvfs(folder.get(), &fileSystem) != 0)
        return std::nullopt;
    std::uint64_t bytes = 0;
    // Blocks times fragment size: 1,000,000 blocks of 4096 bytes give 4,096,000,000 bytes. A
    // product past 64 bits gives nothing rather than a wrapped number.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(fileSystem.f_blocks),
                               static_cast<std::uint64_t>(fileSystem.f_frsize), &bytes))
        return std::nullopt;
    return bytes;
}

std::string PosixOsServices::tempPath() { return d->root.path(); }

TempFolderRefusal PosixOsServices::tempFolderRefusal() { return d->root.refusal(); }

// Wall-clock time, which entries' ages are told against.
std::chrono::system_clock::time_point PosixOsServices::now() const { return std::chrono::system_clock::now(); }

// Steady time, which cannot jump back, used for a picture's age.
std::chrono::steady_clock::time_point PosixOsServices::monotonicNow() const { return std::chrono::steady_clock::now(); }

void PosixOsServices::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace belmarin
