// Entries so far and time taken, redrawn on stderr at most ten times a
// second while a command runs, from a thread of its own.
#pragma once

#include "components/WorkMonitor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace belmarin::cli {

class ProgressLine {
public:
    // Draws nothing unless `shown` (stderr is a terminal).
    ProgressLine(const WorkMonitor &monitor, bool shown);
    // Stops drawing and clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

private:
    void draw();

    const WorkMonitor &monitor_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread drawer_;
};

}  // namespace belmarin::cli
