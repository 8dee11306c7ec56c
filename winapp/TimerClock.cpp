/*
 * Runs the course clock on two window timers: a repeating one for the progress tick and a one-shot
 * one for the pause. Each callback is held in a member until its timer fires. The window must be
 * attached first and must pass its WM_TIMER ids to timer(), which runs the matching callback on
 * the window's thread.
 */
#include "winapp/TimerClock.h"

#include "winapp/Messages.h"

#include <utility>

namespace belmarin::win {

namespace {

UINT milliseconds(std::chrono::milliseconds duration)
{
    // Negative durations clamp to 0 before narrowing to UINT: 250 ms stays 250, and -5 ms becomes
    // 0.
    return static_cast<UINT>(duration.count() > 0 ? duration.count() : 0);
}

}  // namespace

void TimerClock::startTicking(std::chrono::milliseconds interval, std::function<void()> tick)
{
    // Calling again replaces the callback, and SetTimer with the same id resets the existing timer
    // instead of adding a second one.
    tick_ = std::move(tick);
    ::SetTimer(window_, kProgressTimer, milliseconds(interval), nullptr);
}

void TimerClock::stopTicking()
{
    ::KillTimer(window_, kProgressTimer);
    tick_ = nullptr;
}

void TimerClock::waitThen(std::chrono::milliseconds delay, std::function<void()> then)
{
    then_ = std::move(then);
    ::SetTimer(window_, kPauseTimer, milliseconds(delay), nullptr);
}

void TimerClock::cancelWait()
{
    ::KillTimer(window_, kPauseTimer);
    then_ = nullptr;
}

bool TimerClock::timer(UINT_PTR id)
{
    if (id == kProgressTimer) {
        if (tick_)
            tick_();
        return true;
    }
    if (id == kPauseTimer) {
        // Once only; the call may start the next wait.
        ::KillTimer(window_, kPauseTimer);
        // exchange clears then_ before the call, so a waitThen made inside the callback keeps its
        // new callback.
        if (auto then = std::exchange(then_, nullptr))
            then();
        return true;
    }
    // Any other id is left to the window's own handling.
    return false;
}

}  // namespace belmarin::win
