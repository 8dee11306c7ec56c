/*
 * Shares a queue of slots between the walk's thread and one helper thread under a single mutex.
 * queue() appends slots and starts the helper. The helper claims the first queued slot within
 * kReach of the front, and take() pops the front slot, either handing over its result or reading
 * it itself. A slot goes from queued to reading to read, and whoever sets reading owns that read;
 * a slot marked dropped meanwhile has its result thrown away. bytesRead_ counts only results still
 * in the queue, so each pop or drop of a read slot subtracts what was added.
 */
#include "platform/linux/FolderLookAhead.h"

#include <system_error>
#include <utility>

namespace belmarin {

namespace {

// The names and lookups read ahead and not yet taken: beyond this the helper
// waits for the walk, so that a tree of large folders costs a few megabytes
// here, not kReach of them.
constexpr std::size_t kMostBytesAhead = 8U << 20U;

}  // namespace

FolderLookAhead::FolderLookAhead(Read readAhead) : readAhead_(std::move(readAhead)) {}

FolderLookAhead::~FolderLookAhead()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so the helper cannot check its wait predicate and then sleep past
        // the notify.
        stopping_ = true;
    }
    work_.notify_one();
    // The thread is not joinable when it was never started, or when the system refused it.
    if (helper_.joinable())
        helper_.join();
}

void FolderLookAhead::queue(FolderToRead folder)
{
    {
        const std::lock_guard lock(mutex_);
        // Every slot shares one table, since a mismatch always empties the queue, so the front
        // alone tells the queue's table.
        if (!slots_.empty() && slots_.front()->folder.table != folder.table)
            dropAll();
        auto slot = std::make_shared<Slot>();
        slot->folder = std::move(folder);
        slots_.push_back(std::move(slot));
    }
    // Started lazily, and never retried once the system refused a thread.
    if (!helper_.joinable() && !helperRefused_) {
        try {
            helper_ = std::thread([this] { helperLoop(); });
        } catch (const std::system_error &) {
            helperRefused_ = true;  // the walk reads every folder itself, as take() does without a helper
        }
    }
    work_.notify_one();
}

FolderId FolderLookAhead::lastQueued(std::uint64_t table) const
{
    const std::lock_guard lock(mutex_);
    if (slots_.empty() || slots_.back()->folder.table != table)
        return kNoFolder;
    return slots_.back()->folder.folder;
}

std::shared_ptr<FolderLookAhead::Slot> FolderLookAhead::nextToRead() const
{
    if (slots_.empty())
        return nullptr;
    const FolderId first = slots_.front()->folder.folder;
    for (const auto &slot : slots_) {
        // Folder numbers rise along the queue: with the front at folder 10, folders up to 42 may
        // be claimed, and 43 ends the search.
        if (slot->folder.folder - first > kReach)
            break;
        if (slot->state == State::queued)
            return slot;
    }
    return nullptr;
}

std::optional<FolderRead> FolderLookAhead::take(std::uint64_t table, FolderId folder, const Read &readHere,
                                                const Read &readAheadHere)
{
    std::unique_lock lock(mutex_);
    // Skipped folders are dropped, and a thread still reading one discards its result.
    while (!slots_.empty() && slots_.front()->folder.table == table && slots_.front()->folder.folder < folder) {
        if (slots_.front()->state == State::read)
            bytesRead_ -= slots_.front()->result.bytes();
        slots_.front()->dropped = true;
        slots_.pop_front();
    }
    if (slots_.empty() || slots_.front()->folder.table != table || slots_.front()->folder.folder != folder)
        return std::nullopt;
    // Holding the shared pointer keeps the slot alive after it leaves the queue, so its result can
    // be moved out without the lock.
    const std::shared_ptr<Slot> wanted = slots_.front();
    for (;;) {
        if (wanted->state == State::read) {
            bytesRead_ -= wanted->result.bytes();
            slots_.pop_front();
            lock.unlock();
            work_.notify_one();  // room for more
            return std::move(wanted->result);
        }
        // Popped before the read, so neither thread can claim it again.
        if (wanted->state == State::queued) {
            wanted->state = State::reading;
            slots_.pop_front();
            lock.unlock();
            return readHere(wanted->folder);
        }
        // The helper is on it: read one further on meanwhile.
        if (const std::shared_ptr<Slot> other = nextToRead()) {
            other->state = State::reading;
            lock.unlock();
            FolderRead result = readAheadHere(other->folder);
            lock.lock();
            // A clear(), a table switch or a later take() may have dropped it meanwhile; its bytes
            // are then never counted.
            if (!other->dropped) {
                other->result = std::move(result);
                other->state = State::read;
                bytesRead_ += other->result.bytes();
            }
            continue;
        }
        // The helper wakes this wait after each read, or after it gives a slot back as queued,
        // which the next pass then reads here.
        done_.wait(lock);
    }
}

void FolderLookAhead::clear()
{
    const std::lock_guard lock(mutex_);
    dropAll();
}

void FolderLookAhead::dropAll()
{
    for (const auto &slot : slots_)
        slot->dropped = true;
    slots_.clear();
    bytesRead_ = 0;
}

void FolderLookAhead::helperLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // It sleeps while 8 MiB (8,388,608 bytes) of results wait, or while no slot within reach
        // is free; take() wakes it after each pop.
        work_.wait(lock, [this] { return stopping_ || (bytesRead_ < kMostBytesAhead && nextToRead()); });
        if (stopping_)
            return;
        const std::shared_ptr<Slot> slot = nextToRead();
        slot->state = State::reading;
        lock.unlock();
        std::optional<FolderRead> result;
        try {
            result = readAhead_(slot->folder);
        } catch (...) {
            // Out of memory, most likely: the walk reads this folder and the
            // rest itself, where a failure reaches its caller.
            lock.lock();
            // helper_ stays joinable after this return, so queue() starts no other thread and the
            // walk reads this folder and the rest itself.
            slot->state = State::queued;
            done_.notify_one();
            return;
        }
        lock.lock();
        // The result is discarded, and the loop goes back to waiting.
        if (slot->dropped)
            continue;
        slot->result = std::move(*result);
        slot->state = State::read;
        bytesRead_ += slot->result.bytes();
        done_.notify_one();
    }
}

}  // namespace belmarin
