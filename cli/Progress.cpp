#include "cli/Progress.h"

#include "cli/System.h"

#include <chrono>
#include <cstdio>

namespace belmarin::cli {

// Draws progress on a thread started only when shown. draw wakes every 100 ms under mutex_ and
// writes the monitor's entry count and the time since it started over the same line, until the
// destructor sets done_ and notifies; then the destructor joins and clears the line.
ProgressLine::ProgressLine(const WorkMonitor &monitor, bool shown) : monitor_(monitor)
{
    if (shown)
        drawer_ = std::thread([this] { draw(); });
}

ProgressLine::~ProgressLine()
{
    if (!drawer_.joinable())
        return;
    {
        // Set under the mutex so that the wait's predicate sees it; the notify ends the wait
        // without sitting out the 100 ms.
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    drawer_.join();
    std::fputs(stderrTakesEscapes() ? "\r\033[K" : "\r                                        \r", stderr);
}

void ProgressLine::draw()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    // Without "ESC [ K" spaces wipe what a longer line left.
    const char *const clearRest = stderrTakesEscapes() ? "\033[K" : "    ";
    std::unique_lock lock(mutex_);
    // wait_for returns true once done_ is set, which ends the loop; on a timeout it returns false
    // and a line is drawn.
    while (!wake_.wait_for(lock, milliseconds(100), [this] { return done_; })) {
        const double seconds = duration<double>(steady_clock::now() - start).count();
        std::fprintf(stderr, "\r%llu entries, %.1f s%s",
                     static_cast<unsigned long long>(monitor_.entries.load(std::memory_order_relaxed)), seconds,
                     clearRest);
        std::fflush(stderr);
    }
}

}  // namespace belmarin::cli
