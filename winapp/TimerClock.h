// The course's clock on the window's own timers: WM_TIMER calls the tick and
// ends the pause on the window's thread.
#pragma once

#include "course/CourseClock.h"

#include <windows.h>

#include <chrono>
#include <functional>

namespace belmarin::win {

class TimerClock : public CourseClock {
public:
    // The window whose WM_TIMER messages reach timer(); set before the
    // first command.
    void attach(HWND window) { window_ = window; }
    // For the window's WM_TIMER: true when the timer was one of the clock's.
    bool timer(UINT_PTR id);

    void startTicking(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void stopTicking() override;
    void waitThen(std::chrono::milliseconds delay, std::function<void()> then) override;
    void cancelWait() override;

private:
    HWND window_ = nullptr;
    std::function<void()> tick_;
    std::function<void()> then_;
};

}  // namespace belmarin::win
