// The finder alone: one recursive run over a real tree, and its memory for a
// large generated one.
#include "bench/BenchCommon.h"
#include "components/FindFile.h"
#include "platform/linux/LinuxOsServices.h"

#include <cstdio>
#include <string>

namespace belmarin::bench {

namespace {

// The default attributes plus folders, so the real-tree run lists folders beside files and its
// counts take both in.
TAttrOptions filesAndFolders()
{
    TAttrOptions attributes = kDefaultAttributes;
    attributes.include(TAttrOption::ffDirectory);
    return attributes;
}

// A tree that exists only in memory: the root holds `folders` folders with
// `perFolder` files each. Entries are made up as they are asked for, so the
// only memory that grows is the finder's own.
class GeneratedTree : public OsServices {
public:
    GeneratedTree(std::size_t folders, std::size_t perFolder) : folders_(folders), perFolder_(perFolder) {}

    // Any folder other than the root gets perFolder_ files of 4096 bytes each, named
    // file-000000.tmp upward. The root lists its folders only when the mask asks for directories.
    FolderListing enumerateFolder(const FolderTable &, FolderId folder, std::string_view, std::uint32_t mask,
                                  const EntrySink &sink) override
    {
        if (folder == kRootFolder) {
            if (mask & faDirectory)
                forEachFolder([&](std::string_view name) { sink(DirEntry{name, faDirectory, 0}); });
            return FolderListing::read;
        }
        // One buffer is reused for every entry, so each name view stays valid only during its own
        // sink call; a sink that keeps a name must copy it.
        char name[32];
        for (std::size_t i = 0; i < perFolder_; ++i) {
            const int length = std::snprintf(name, sizeof name, "file-%06zu.tmp", i);
            sink(DirEntry{std::string_view(name, static_cast<std::size_t>(length)), faArchive, 4096});
        }
        return FolderListing::read;
    }

    // Only the root has subfolders, so the recursion stops one level below it.
    FolderListing enumerateFolderSubfolders(const FolderTable &, FolderId folder, const NameSink &sink) override
    {
        if (folder == kRootFolder)
            forEachFolder(sink);
        return FolderListing::read;
    }

    // Only listed, never cleaned.
    std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &) override { return nullptr; }
    // The path ends in a slash, like kRoot below.
    std::string tempPath() override { return std::string(kRoot); }
    void pause(std::chrono::milliseconds) override {}

    static constexpr std::string_view kRoot = "/generated/temp/";
    // The finder numbers the folder it is given first.
    static constexpr FolderId kRootFolder = 0;

private:
    template <typename Sink>
    void forEachFolder(const Sink &sink) const
    {
        char name[32];
        for (std::size_t i = 0; i < folders_; ++i) {
            const int length = std::snprintf(name, sizeof name, "folder-%06zu", i);
            sink(std::string_view(name, static_cast<std::size_t>(length)));
        }
    }

    std::size_t folders_;
    std::size_t perFolder_;
};

}  // namespace

int runExecute(const Args &args)
{
    if (args.size() != 1) {
        std::fputs("usage: belmarin-bench execute DIR\n", stderr);
        return 2;
    }
    LinuxOsServices os;
    TFindFile finder(os);
    finder.SetAttributes(filesAndFolders());
    finder.SetDirectory(args[0]);
    finder.SetRecurse(true);
    const Stopwatch clock;
    finder.Execute();
    const double seconds = clock.seconds();
    // entries counts every listed path, files and folders alike, while FileCount and DirCount
    // split them.
    std::printf("entries=%zu files=%lld dirs=%lld bytes=%lld seconds=%.3f peak_rss_kb=%ld\n", finder.Files().Count(),
                static_cast<long long>(finder.FileCount()), static_cast<long long>(finder.DirCount()),
                static_cast<long long>(finder.TotalSize()), seconds, peakRssKb());
    return 0;
}

int runMemory(const Args &args)
{
    // The count of folders rounds up. For example, N=2500 gives (2500+999)/1000 = 3 folders, so
    // 3000 files are generated whenever N is not a multiple of 1000.
    const std::size_t wanted = args.empty() ? 1000000 : std::stoul(args[0]);
    constexpr std::size_t kPerFolder = 1000;
    const std::size_t folders = (wanted + kPerFolder - 1) / kPerFolder;
    GeneratedTree tree(folders, kPerFolder);
    TFindFile finder(tree);
    finder.SetDirectory(std::string(GeneratedTree::kRoot));
    finder.SetRecurse(true);

    // The base is the resident size now, not the peak, so grown_kb measures what Execute added
    // above the memory already in use.
    const long baseKb = currentRssKb();
    const Stopwatch clock;
    finder.Execute();
    const double seconds = clock.seconds();
    const long usedKb = peakRssKb() - baseKb;

    std::uint64_t pathBytes = 0;
    for (std::string_view path : finder.Files())
        pathBytes += path.size();
    // Peak growth in bytes for each byte of listed path. For example, 100000 KiB grown over
    // 51200000 path bytes gives 2.00.
    const double ratio = static_cast<double>(usedKb) * 1024.0 / static_cast<double>(pathBytes);
    std::printf("paths=%zu path_bytes=%llu base_rss_kb=%ld grown_kb=%ld ratio=%.2f seconds=%.3f\n",
                finder.Files().Count(), static_cast<unsigned long long>(pathBytes), baseKb, usedKb, ratio, seconds);
    return 0;
}

}  // namespace belmarin::bench
