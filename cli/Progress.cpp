#include "cli/Progress.h"

#include <chrono>
#include <cstdio>

namespace belmarin::cli {

ProgressLine::ProgressLine(const WorkMonitor &monitor, bool shown, bool clearWithEscape)
    : monitor_(monitor), clearWithEscape_(clearWithEscape)
{
    if (shown)
        drawer_ = std::thread([this] { draw(); });
}

ProgressLine::~ProgressLine()
{
    if (!drawer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    drawer_.join();
    redraw("");
    std::fputc('\r', stderr);
    std::fflush(stderr);
}

void ProgressLine::redraw(const std::string &text)
{
    std::string line = "\r" + text;
    if (clearWithEscape_)
        line += "\033[K";
    else if (text.size() < drawnWidth_)
        line.append(drawnWidth_ - text.size(), ' ');
    drawnWidth_ = text.size();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::draw()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, milliseconds(100), [this] { return done_; })) {
        const double seconds = duration<double>(steady_clock::now() - start).count();
        char text[64];
        std::snprintf(text, sizeof text, "%llu entries, %.1f s",
                      static_cast<unsigned long long>(monitor_.entries.load(std::memory_order_relaxed)), seconds);
        redraw(text);
    }
}

}  // namespace belmarin::cli
