// The front end's clock, as the course of a command uses it: a repeating
// tick for the live count and one wait for the pause before the report.
// Every call comes on the front end's own thread and must be made there.
#pragma once

#include <chrono>
#include <functional>

namespace belmarin {

class CourseClock {
public:
    virtual ~CourseClock() = default;

    // Calls `tick` every `interval` until stopTicking(); a new start
    // replaces the old tick.
    virtual void startTicking(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    virtual void stopTicking() = 0;

    // Calls `then` once, after `delay`, unless cancelWait() comes first.
    virtual void waitThen(std::chrono::milliseconds delay, std::function<void()> then) = 0;
    virtual void cancelWait() = 0;
};

}  // namespace belmarin
