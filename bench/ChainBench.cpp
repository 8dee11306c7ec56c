// Scan of a chain of nested folders with the longest names a folder may
// have, as anyone can make in a shared temporary folder: the cost of a walk
// that reached each folder from the top, or kept each full path, grows with
// the square of the depth.
#include "bench/BenchCommon.h"
#include "cleaner/TempCleaner.h"
#include "platform/linux/LinuxOsServices.h"
#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace belmarin::bench {

namespace {

const std::string kName(255, 'n');

UniqueFd openFolder(int at, const char *name)
{
    return UniqueFd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// DEPTH folders, each named kName and holding the next, below `top`.
bool makeChain(const UniqueFd &top, int depth)
{
    UniqueFd folder = openFolder(top.get(), ".");
    for (int level = 0; level < depth; ++level) {
        if (::mkdirat(folder.get(), kName.c_str(), 0700) != 0)
            return false;
        folder = openFolder(folder.get(), kName.c_str());
        if (!folder)
            return false;
    }
    return true;
}

// Moves every folder of the chain up into `top` under a short name of its
// own, then removes them all: no path ever grows past what the system takes.
void removeChain(const UniqueFd &top)
{
    UniqueFd folder = openFolder(top.get(), kName.c_str());
    int moved = 0;
    if (folder && ::renameat(top.get(), kName.c_str(), top.get(), "0") == 0) {
        while (UniqueFd child = openFolder(folder.get(), kName.c_str())) {
            const std::string shortName = std::to_string(++moved);
            if (::renameat(folder.get(), kName.c_str(), top.get(), shortName.c_str()) != 0)
                break;
            folder = std::move(child);
        }
    }
    for (int i = 0; i <= moved; ++i)
        ::unlinkat(top.get(), std::to_string(i).c_str(), AT_REMOVEDIR);
}

}  // namespace

int runChain(const Args &args)
{
    if (args.empty() || args.size() > 2) {
        std::fputs("usage: belmarin-bench chain DIR [DEPTH]\n", stderr);
        return 2;
    }
    const int depth = args.size() == 2 ? std::atoi(args[1].c_str()) : 2000;
    const std::string &dir = args[0];
    if (depth < 1 || ::mkdir(dir.c_str(), 0700) != 0) {
        std::fprintf(stderr, "cannot make the folder %s, or not a depth: %s\n", dir.c_str(),
                     args.size() == 2 ? args[1].c_str() : "");
        return 2;
    }
    const UniqueFd top(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::unique_ptr<char, decltype(&std::free)> absolute(::realpath(dir.c_str(), nullptr), &std::free);
    int status = 1;
    if (absolute && makeChain(top, depth)) {
        LinuxOsServices os({}, std::string(absolute.get()));
        TempCleaner cleaner(os);
        if (cleaner.locateTempDir()) {
            const long baseKb = currentRssKb();
            const Stopwatch clock;
            const ScanReport report = cleaner.scan();
            const double seconds = clock.seconds();
            std::printf("depth=%d name_bytes=%zu dirs=%lld files=%lld seconds=%.3f peak_rss_kb=%ld base_rss_kb=%ld\n",
                        depth, kName.size(), static_cast<long long>(report.TotalDir),
                        static_cast<long long>(report.TotalFile), seconds, peakRssKb(), baseKb);
            status = 0;
        }
    } else {
        std::fprintf(stderr, "cannot make the chain below %s\n", dir.c_str());
    }
    removeChain(top);
    ::rmdir(dir.c_str());
    return status;
}

}  // namespace belmarin::bench
