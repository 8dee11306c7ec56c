/*
 * Implements the course clock with two Qt timers: a repeating ticker that calls the stored tick,
 * and a single-shot waiter that runs the stored callback once and then forgets it.
 */
#include "app/QtCourseClock.h"

#include <utility>

namespace belmarin {

QtCourseClock::QtCourseClock()
{
    // Only the waiter is single shot; the ticker repeats until stopTicking.
    waiter_.setSingleShot(true);
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
        if (tick_)
            tick_();
    });
    QObject::connect(&waiter_, &QTimer::timeout, [this] {
        // Moved out first: `then` may start the next wait.
        const std::function<void()> then = std::exchange(then_, nullptr);
        if (then)
            then();
    });
}

void QtCourseClock::startTicking(std::chrono::milliseconds interval, std::function<void()> tick)
{
    tick_ = std::move(tick);
    ticker_.start(interval);
}

void QtCourseClock::stopTicking()
{
    ticker_.stop();
    tick_ = nullptr;
}

void QtCourseClock::waitThen(std::chrono::milliseconds delay, std::function<void()> then)
{
    // A second waitThen before the first fires replaces the callback and restarts the delay.
    then_ = std::move(then);
    waiter_.start(delay);
}

void QtCourseClock::cancelWait()
{
    waiter_.stop();
    then_ = nullptr;
}

}  // namespace belmarin
