/*
 * Queues calls from any thread under a mutex and posts one wake-up message per call. runQueued
 * swaps the queue out under the lock and runs the calls unlocked, so a call can post again without
 * deadlocking.
 */
#include "winapp/PostedCalls.h"

#include <utility>

namespace belmarin::win {

void PostedCalls::post(std::function<void()> call)
{
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    ::PostMessageW(window_, message_, 0, 0);
}

void PostedCalls::runQueued()
{
    std::deque<std::function<void()>> due;
    {
        const std::lock_guard lock(mutex_);
        due.swap(calls_);
    }
    for (const auto &call : due)
        call();
}

}  // namespace belmarin::win
