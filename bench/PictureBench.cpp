// The cost of one in-use picture, which a long clean takes again every second.
#include "bench/BenchCommon.h"
#include "platform/DirHandle.h"
#include "platform/InUseFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace belmarin::bench {

namespace {

// What judging one file costs a clean, in nanoseconds: the first file
// directly in `folder`, judged a million times.
double judgeNanoseconds(const std::string &folder)
{
    const UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const DirHandle dir = readFolder(UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    std::string name;
    struct stat status {};
    while (dir && name.empty()) {
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            return 0;
        if (::fstatat(parent.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            name = entry->d_name;
    }
    if (name.empty())
        return 0;
    const InUseFiles picture = InUseFiles::takePicture(folder);
    constexpr int kTimes = 1000000;
    const Stopwatch clock;
    for (int i = 0; i < kTimes; ++i)
        picture.judgeFile({parent.get(), name, name, status});
    return clock.seconds() * 1e9 / kTimes;
}

}  // namespace

int runPicture(const Args &args)
{
    if (args.empty() || args.size() > 2) {
        std::fputs("usage: belmarin-bench picture DIR [TIMES]\n", stderr);
        return 2;
    }
    const int times = args.size() == 2 ? std::max(1, std::stoi(args[1])) : 20;
    std::vector<double> milliseconds;
    std::size_t processes = 0;
    bool complete = true;
    for (int i = 0; i < times; ++i) {
        const Stopwatch clock;
        const InUseFiles picture = InUseFiles::takePicture(args[0]);
        milliseconds.push_back(clock.seconds() * 1000);
        processes = picture.processesSeen();
        complete = complete && picture.complete();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("processes=%zu pictures=%d median_ms=%.2f max_ms=%.2f complete=%d judge_ns=%.0f\n", processes,
                times, milliseconds[milliseconds.size() / 2], milliseconds.back(), complete ? 1 : 0,
                judgeNanoseconds(args[0]));
    return complete ? 0 : 1;
}

}  // namespace belmarin::bench
