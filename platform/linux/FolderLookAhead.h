// Reads the folders a breadth-first walk comes to next on a thread of its
// own, while the walk deals with the one it is on. A walk's time goes into
// the kernel calls that list and look up each entry, one after another on
// one core; reading ahead shares them out over two, and the walk still meets
// every folder in its order, each read once, by one thread or the other.
//
// The walk queues the folders it numbered, in their order, and takes each
// when it comes to it: read by the helper, or read then and there when no
// thread has begun it. While the helper reads the very folder the walk wants,
// the walk reads one further on instead of waiting. The helper stays a few
// folders ahead, holding a few megabytes of names at most. Where no thread
// can be started, or a read throws on the helper, the walk reads the folders
// itself.
#pragma once

#include "platform/linux/FolderRead.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace belmarin {

class FolderLookAhead {
public:
    using Read = std::function<FolderRead(const FolderToRead &)>;

    // How many folders past the walk's the helper reads at most.
    static constexpr FolderId kReach = 32;

    // `readAhead` reads a folder on the helper thread; it is never called on
    // two threads at once.
    explicit FolderLookAhead(Read readAhead);
    ~FolderLookAhead();

    FolderLookAhead(const FolderLookAhead &) = delete;
    FolderLookAhead &operator=(const FolderLookAhead &) = delete;

    // Queues a folder after those queued; one of another table replaces them.
    void queue(FolderToRead folder);
    // The number of the last folder queued for `table`, or kNoFolder.
    FolderId lastQueued(std::uint64_t table) const;

    // The folder `folder` of `table`, read: by the helper, or by `readHere`
    // on this thread. While the helper reads it, `readAheadHere` reads one
    // further on here, as the helper would. Nothing when it was not queued;
    // folders queued before it are dropped.
    std::optional<FolderRead> take(std::uint64_t table, FolderId folder, const Read &readHere,
                                   const Read &readAheadHere);

    // Drops all that is queued and read.
    void clear();

private:
    enum class State : std::uint8_t { queued, reading, read };
    struct Slot {
        FolderToRead folder;
        State state = State::queued;
        bool dropped = false;  // out of the queue, though a thread may still be reading it
        FolderRead result;
    };

    // The first slot queued and not yet begun within reach of the helper,
    // or null.
    std::shared_ptr<Slot> nextToRead() const;
    // Drops every slot; the mutex is held.
    void dropAll();
    void helperLoop();

    Read readAhead_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // the helper waits here for folders to read
    std::condition_variable done_;  // the walk waits here for a folder the helper reads
    // Shared, so that a slot the helper is reading outlives a clear().
    std::deque<std::shared_ptr<Slot>> slots_;
    std::size_t bytesRead_ = 0;  // of the slots read and not yet taken
    bool stopping_ = false;
    std::thread helper_;  // started with the first folder queued
    bool helperRefused_ = false;  // the system would start no thread
};

}  // namespace belmarin
