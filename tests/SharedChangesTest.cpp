// Files deleted while the rest are still being found, on workers that lag.
#include "cleaner/SharedChanges.h"
#include "components/StringList.h"
#include "platform/OsServices.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace belmarin {
namespace {

// Deletes whose workers tell which thread deleted what, and keep every file
// named "keep" as in use. Every thread but the one that made them waits at
// its first delete until let go: the workers have fallen behind. They touch
// nothing, and delete only through their workers.
class LaggingWorkers : public Deletes {
public:
    std::unique_ptr<Deleter> worker() override { return std::make_unique<Worker>(*this); }
    Removal deleteFileIn(std::string_view, std::string_view) override { return unused(); }
    Removal removeFolder(std::string_view) override { return unused(); }
    std::unique_ptr<Deletes> continuedUnder(const DeleteRules &) override
    {
        ADD_FAILURE() << "the deletes as found carried on a clean";
        return nullptr;
    }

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
    static Removal unused()
    {
        ADD_FAILURE() << "a delete not made through a worker";
        return Removal::leftAlone();
    }

    class Worker : public Deleter {
    public:
        explicit Worker(LaggingWorkers &services) : services_(services) {}
        Removal deleteFileIn(std::string_view folder, std::string_view name) override
        {
            std::unique_lock guard(services_.lock);
            if (std::this_thread::get_id() == services_.maker)
                ++services_.here;
            else
                services_.letGoNow.wait(guard, [this] { return services_.released; });
            if (name == "keep")
                return Removal::keptFor(KeepReason::inUse);
            // The bytes tell each file's whole path apart.
            return Removal::went(folder.size() + name.size());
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

// However far the workers lag, only a few batches wait, and only a few
// megabytes of their folders' paths, however deep: the thread handing them
// over deletes the oldest itself. The outcome keeps the order handed over,
// and the entries kept are known by their folder and name.
TEST(DeletesAsFoundTest, WhenTheWorkersLagTheCallerDeletesAndTheOrderHolds)
{
    struct Case {
        const char *label;
        std::size_t depth;     // of the folders holding the files, below the top
        std::size_t mostWaiting;  // batches that may wait, one folder each
    };
    // 2,000 names of 255 bytes make each folder's path half a megabyte.
    const Case cases[] = {{"shallow", 1, 16}, {"deep", 2000, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The deletes touch nothing; the paths only look like those of a clean.
        const test::ScratchDir scratch;
        const test::ScopedTmpdir tmpdir{scratch.path()};
        LaggingWorkers os;
        ChangeOptions options;
        options.listDeleted = true;
        DeletesAsFound deletes(os, options);
        ASSERT_TRUE(deletes.started());
        const auto listed = std::make_shared<TStringList>();
        TStringList &found = *listed;
        FolderId above = found.AddFolder(scratch.path());
        for (std::size_t level = 1; level < c.depth; ++level)
            above = found.AddSubfolder(above, std::string(255, 'n'));
        constexpr std::size_t kBatches = 60;
        std::vector<std::string> deleted;
        std::vector<std::string> kept;
        for (std::size_t batch = 0; batch < kBatches; ++batch) {
            const FolderId folder = found.AddSubfolder(above, "folder" + std::to_string(batch));
            const std::size_t from = found.Count();
            found.AddIn(folder, "a");
            found.AddIn(folder, "keep");
            deleted.push_back(found[from]);
            kept.push_back(found[from + 1]);
            deletes.hand(found, from);
        }
        // Each of at most three threads holds one batch, and the rest wait.
        EXPECT_GE(os.deletedHere(), static_cast<int>(2 * (kBatches - 3 - c.mostWaiting)));
        os.letGo();
        const FileDeletes done = deletes.finish(listed);

        EXPECT_EQ(done.deleted, deleted);
        EXPECT_EQ(done.removed, static_cast<std::int64_t>(kBatches));
        std::int64_t bytes = 0;
        for (const std::string &path : deleted)
            bytes += static_cast<std::int64_t>(path.size());
        EXPECT_EQ(done.bytes, bytes);
        ASSERT_EQ(done.kept.size(), kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(done.kept[i].path(), kept[i]);
            EXPECT_EQ(done.kept[i].reason, KeepReason::inUse);
        }
        EXPECT_FALSE(done.stopped);
    }
}

}  // namespace
}  // namespace belmarin
