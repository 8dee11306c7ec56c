// Entries so far and time taken, redrawn on stderr at most ten times a
// second while a command runs, from a thread of its own.
#pragma once

#include "components/WorkMonitor.h"

#include <condition_variable>
#include <cstddef>
#include <string>
#include <mutex>
#include <thread>

namespace belmarin::cli {

class ProgressLine {
public:
    // Draws nothing unless `shown` (stderr is a terminal). Clears the rest
    // of the line with ESC[K when `clearWithEscape`, else with spaces.
    ProgressLine(const WorkMonitor &monitor, bool shown, bool clearWithEscape);
    // Stops drawing and clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

private:
    void draw();
    // Puts `text` over the line drawn last.
    void redraw(const std::string &text);

    const WorkMonitor &monitor_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    const bool clearWithEscape_;
    std::size_t drawnWidth_ = 0;  // characters of the line drawn last
    std::thread drawer_;
};

}  // namespace belmarin::cli
