// The cost of one in-use picture, which a long clean takes again every second.
#include "bench/BenchCommon.h"
#include "platform/InUseFiles.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace belmarin::bench {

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
    std::printf("processes=%zu pictures=%d median_ms=%.2f max_ms=%.2f complete=%d\n", processes, times,
                milliseconds[milliseconds.size() / 2], milliseconds.back(), complete ? 1 : 0);
    return complete ? 0 : 1;
}

}  // namespace belmarin::bench
