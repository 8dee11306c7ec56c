// Runs one piece of work at a time on a thread of its own, so that the window
// keeps painting, and calls back on the window's thread once it is over.
#pragma once

#include <QObject>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>

namespace belmarin {

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    explicit BackgroundWork(QObject *parent = nullptr);
    // Waits for running work to end; its `then` is not called.
    ~BackgroundWork() override;

    // Runs `work` on a new thread. `work` must touch no widget: it reports by
    // what it leaves behind, which `then` shows once the thread has ended.
    void start(std::function<void()> work, std::function<void()> then);

    bool running() const { return thread_ != nullptr; }

    // Blocks until the running work ends; its `then` is dropped.
    void waitAndDrop();

private:
    std::unique_ptr<QThread> thread_;
    // Tells the end of the current work from that of work already dropped.
    std::uint64_t generation_ = 0;
};

}  // namespace belmarin
