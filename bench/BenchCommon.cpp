// The process's memory, as every benchmark mode reports it.
#include "bench/BenchCommon.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace belmarin::bench {

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

}  // namespace belmarin::bench
