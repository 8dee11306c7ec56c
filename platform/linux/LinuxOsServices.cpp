/*
 * Implements the services on Linux over one TempRoot held in Impl. Listings are forwarded to
 * FolderListings, and deletes to a DeleteJudge built anew for each prepareDeletes() call.
 * lastUse() and fileSystemSize() ask the file system through the same root. The temporary folder
 * is chosen once, at construction.
 */
#include "platform/linux/LinuxOsServices.h"

#include "platform/linux/DeleteJudge.h"
#include "platform/linux/FolderListings.h"
#include "platform/linux/LinuxDeletes.h"
#include "platform/linux/TempRoot.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace belmarin {

// The temporary folder, the listings that read it, and where the pictures
// of what is in use come from for the deletes that change it. A change drops
// the names the listings keep.
struct LinuxOsServices::Impl {
    Impl(PictureSources sources, std::string tempFolder) : root(std::move(tempFolder)), sources(std::move(sources)) {}

    TempRoot root;
    // Built from root, so root must stay declared above it: members are initialized in declaration
    // order.
    FolderListings listings{root};
    PictureSources sources;
};

// A given tempFolder wins. Otherwise TMPDIR is read here, and getenv gives null when it is unset.
LinuxOsServices::LinuxOsServices(PictureSources sources, const std::optional<std::string> &tempFolder)
    : d(std::make_unique<Impl>(std::move(sources),
                               tempFolder ? *tempFolder : configuredTempFolder(std::getenv("TMPDIR"))))
{
}
LinuxOsServices::~LinuxOsServices() = default;

FolderListing LinuxOsServices::enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                               std::uint32_t mask, const EntrySink &sink)
{
    return d->listings.entriesOf(folders, folder, wildcard, mask, sink);
}

FolderListing LinuxOsServices::enumerateFolderSubfolders(const FolderTable &folders, FolderId folder,
                                                         const NameSink &sink)
{
    return d->listings.subfoldersOf(folders, folder, sink);
}

std::unique_ptr<Deletes> LinuxOsServices::prepareDeletes(const DeleteRules &rules)
{
    // The clocks go through this object's virtual methods, so a derived class's overrides apply to
    // every delete and worker made from it.
    auto judge = std::make_unique<DeleteJudge>(
        d->root, d->sources, [this] { return now(); }, [this] { return monotonicNow(); });
    return prepareLinuxDeletes(d->root, d->listings, std::move(judge), rules);
}

std::optional<std::chrono::system_clock::time_point> LinuxOsServices::lastUse(std::string_view path)
{
    // Reached as a delete reaches it: no link followed, no other mount.
    const auto entry = d->root.locate(path);
    // A path the root cannot locate, or an entry lookUp cannot find, gives no time.
    const auto found = entry ? lookUp(entry->parent, entry->name.c_str()) : std::nullopt;
    if (!found)
        return std::nullopt;
    const struct stat &status = found->status;
    // Takes the newest of the three times, with nanoseconds dropped: modification 100, change 250
    // and access 180 give 250.
    const auto seconds = std::max({status.st_mtim.tv_sec, status.st_ctim.tv_sec, status.st_atim.tv_sec});
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::optional<std::uint64_t> LinuxOsServices::fileSystemSize()
{
    // The folder is opened and then measured, so the size is that of the file system the temporary
    // folder lies on.
    const UniqueFd folder = d->root.openForReading(d->root.path());
    struct statvfs fileSystem {};
    if (!folder.valid() || ::fstatvfs(folder.get(), &fileSystem) != 0)
        return std::nullopt;
    std::uint64_t bytes = 0;
    // The block count times the fragment size: 1,000,000 blocks of 4,096 bytes give 4,096,000,000.
    // A product past 64 bits gives no size.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(fileSystem.f_blocks),
                               static_cast<std::uint64_t>(fileSystem.f_frsize), &bytes))
        return std::nullopt;
    return bytes;
}

std::string LinuxOsServices::tempPath() { return d->root.path(); }

TempFolderRefusal LinuxOsServices::tempFolderRefusal() { return d->root.refusal(); }

std::chrono::system_clock::time_point LinuxOsServices::now() const { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point LinuxOsServices::monotonicNow() const { return std::chrono::steady_clock::now(); }

void LinuxOsServices::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace belmarin
