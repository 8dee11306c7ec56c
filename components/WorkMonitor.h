// Shared between a command running on one thread and the front end that
// watches it from another: how far the command has come, and a way to stop
// it between two entries.
#pragma once

#include <atomic>
#include <cstdint>

namespace belmarin {

struct WorkMonitor {
    // Entries listed or deleted so far by the running command.
    std::atomic<std::uint64_t> entries{0};
    // Set from any thread to end the command at the next entry; a file is
    // then either deleted or left whole.
    std::atomic<bool> stop{false};

    bool stopRequested() const { return stop.load(std::memory_order_relaxed); }
    void countEntry() { entries.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace belmarin
