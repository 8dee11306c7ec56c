// Files deleted while the rest are still being found, on workers that lag.
#include "cleaner/SharedChanges.h"
#include "tests/support/FakeOsServices.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace belmarin {
namespace {

// Services whose workers tell which thread deleted what. Every thread but
// the one that made them waits at its first delete until let go: the
// workers have fallen behind.
class LaggingWorkers : public test::FakeOsServices {
public:
    std::unique_ptr<DeleteWorker> deleteWorker() override { return std::make_unique<Worker>(*this); }

    void letGo()
    {
        {
            const std::lock_guard guard(lock);
            released = true;
        }
        letGoNow.notify_all();
    }

    // Files deleted by the thread that made the services.
    int deletedHere()
    {
        const std::lock_guard guard(lock);
        return here;
    }

private:
    class Worker : public DeleteWorker {
    public:
        explicit Worker(LaggingWorkers &services) : services_(services) {}
        Removal deleteFile(std::string_view path) override
        {
            std::unique_lock guard(services_.lock);
            if (std::this_thread::get_id() == services_.maker)
                ++services_.here;
            else
                services_.letGoNow.wait(guard, [this] { return services_.released; });
            return Removal::went(path.size());
        }
        Removal removeFolder(std::string_view) override { return Removal::leftAlone(); }

    private:
        LaggingWorkers &services_;
    };

    std::mutex lock;
    std::condition_variable letGoNow;
    bool released = false;
    int here = 0;
    const std::thread::id maker = std::this_thread::get_id();
};

// However far the workers lag, only a few batches wait: the thread handing
// them over deletes the oldest itself. The outcome keeps the order handed over.
TEST(DeletesAsFoundTest, WhenTheWorkersLagTheCallerDeletesAndTheOrderHolds)
{
    // The services touch nothing; the paths only look like those of a clean.
    const test::ScratchDir scratch;
    const test::ScopedTmpdir tmpdir{scratch.path()};
    LaggingWorkers os;
    ChangeOptions options;
    options.listDeleted = true;
    DeletesAsFound deletes(os, options);
    ASSERT_TRUE(deletes.started());
    constexpr int kBatches = 60;
    std::vector<std::string> handed;
    for (int batch = 0; batch < kBatches; ++batch) {
        std::vector<std::string> files;
        for (const char *name : {"/a", "/bb"})
            files.push_back(scratch / ("folder" + std::to_string(batch) + name));
        handed.insert(handed.end(), files.begin(), files.end());
        deletes.hand(std::move(files));
    }
    // Each of at most three threads holds one batch, and at most sixteen wait.
    EXPECT_GE(os.deletedHere(), 2 * (kBatches - 3 - 16));
    os.letGo();
    const FileDeletes done = deletes.finish();

    EXPECT_EQ(done.deleted, handed);
    EXPECT_EQ(done.removed, 2 * kBatches);
    std::int64_t bytes = 0;
    for (const std::string &path : handed)
        bytes += static_cast<std::int64_t>(path.size());
    EXPECT_EQ(done.bytes, bytes);
    EXPECT_FALSE(done.stopped);
}

}  // namespace
}  // namespace belmarin
