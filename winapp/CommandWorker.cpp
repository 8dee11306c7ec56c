/*
 * start joins any earlier thread before launching the next, so jobs never overlap; each finished
 * job posts its message.
 */
#include "winapp/CommandWorker.h"

#include <utility>

namespace belmarin::win {

void CommandWorker::start(std::function<void()> work, HWND window, UINT message)
{
    wait();
    thread_ = std::thread([work = std::move(work), window, message] {
        work();
        ::PostMessageW(window, message, 0, 0);
    });
}

void CommandWorker::wait()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace belmarin::win
