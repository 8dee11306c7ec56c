// Runs one piece of work at a time off the window's thread and posts a
// message to the window when it is done. The work owns no window.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

namespace belmarin::win {

class CommandWorker {
public:
    CommandWorker() = default;
    ~CommandWorker() { wait(); }
    CommandWorker(const CommandWorker &) = delete;
    CommandWorker &operator=(const CommandWorker &) = delete;

    // Starts `work`; when it returns, `message` is posted to `window`.
    void start(std::function<void()> work, HWND window, UINT message);
    // Waits for the work, if any, to end.
    void wait();
    bool running() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

}  // namespace belmarin::win
