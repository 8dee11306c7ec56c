// Calls queued from any thread to run on the window's thread: each post
// wakes the window with a message, and the window runs what has come.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace belmarin::win {

class PostedCalls {
public:
    // The window woken with `message` for each post.
    void attach(HWND window, UINT message) { window_ = window, message_ = message; }

    // From any thread. A call that comes once the window is gone is dropped
    // with the queue.
    void post(std::function<void()> call);
    // On the window's thread, for its message: runs the calls queued so far.
    void runQueued();

private:
    HWND window_ = nullptr;
    UINT message_ = 0;
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace belmarin::win
