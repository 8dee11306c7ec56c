// The course's clock on Qt timers, on the window's thread.
#pragma once

#include "course/CourseClock.h"

#include <QTimer>

namespace belmarin {

class QtCourseClock : public CourseClock {
public:
    QtCourseClock();

    void startTicking(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void stopTicking() override;
    void waitThen(std::chrono::milliseconds delay, std::function<void()> then) override;
    void cancelWait() override;

private:
    QTimer ticker_;
    QTimer waiter_;
    std::function<void()> tick_;
    std::function<void()> then_;
};

}  // namespace belmarin
