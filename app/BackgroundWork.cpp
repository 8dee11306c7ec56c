#include "app/BackgroundWork.h"

#include <utility>

namespace belmarin {

BackgroundWork::BackgroundWork(QObject *parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() { waitAndDrop(); }

void BackgroundWork::start(std::function<void()> work, std::function<void()> then)
{
    waitAndDrop();
    const std::uint64_t generation = ++generation_;
    thread_.reset(QThread::create(std::move(work)));
    // The thread ends on its own thread; the context object queues the call
    // onto this one.
    connect(thread_.get(), &QThread::finished, this, [this, generation, then = std::move(then)] {
        if (generation != generation_ || !thread_)
            return;
        const std::unique_ptr<QThread> ended = std::move(thread_);
        ended->wait();  // finished() comes just before the thread is quite done
        then();
    });
    thread_->start();
}

void BackgroundWork::waitAndDrop()
{
    ++generation_;
    if (!thread_)
        return;
    thread_->wait();
    thread_.reset();
}

}  // namespace belmarin
