// What every benchmark mode shares: a wall clock and the process's peak memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace belmarin::bench {

class Stopwatch {
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Peak resident set size of this process so far, in KiB.
long peakRssKb();

// Resident set size now, in KiB.
long currentRssKb();

using Args = std::vector<std::string>;

// One mode per command word; each prints its single result line and returns
// the exit status.
int runExecute(const Args &args);
int runMemory(const Args &args);
int runScan(const Args &args);
int runClean(const Args &args);
int runPicture(const Args &args);
int runChain(const Args &args);

}  // namespace belmarin::bench
