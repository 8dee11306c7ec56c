// The walk and the helper reading ahead of it share the folders out: each
// folder is read once, by one of them, and the walk takes each in its order.
// The reads here are stand-ins that note who read what; the real reads are
// tried on real trees in EnumerateTest.cpp.
#include "platform/linux/FolderLookAhead.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace belmarin {
namespace {

enum class Reader : std::uint8_t { helper, walkItsOwn, walkAhead };

// Who read each folder. Each read gives its folder, and who read it as the
// one byte of its entries.
class Reads {
public:
    FolderRead note(const FolderToRead &folder, Reader reader)
    {
        const std::lock_guard lock(mutex_);
        readers_.push_back({folder.folder, reader});
        FolderRead read;
        read.table = folder.table;
        read.folder = folder.folder;
        read.entries = std::string(1, static_cast<char>(reader));
        return read;
    }

    std::vector<std::pair<FolderId, Reader>> readers() const
    {
        const std::lock_guard lock(mutex_);
        return readers_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<FolderId, Reader>> readers_;
};

FolderToRead folderOf(std::uint64_t table, FolderId folder)
{
    FolderToRead toRead;
    toRead.table = table;
    toRead.folder = folder;
    return toRead;
}

Reader readerOf(const FolderRead &read) { return static_cast<Reader>(read.entries.at(0)); }

TEST(FolderLookAhead, EachFolderIsReadOnceAndTakenInItsOrder)
{
    constexpr FolderId kFolders = 500;
    Reads reads;
    FolderLookAhead ahead([&](const FolderToRead &folder) { return reads.note(folder, Reader::helper); });
    const auto own = [&](const FolderToRead &folder) { return reads.note(folder, Reader::walkItsOwn); };
    const auto further = [&](const FolderToRead &folder) { return reads.note(folder, Reader::walkAhead); };
    // Queued as a walk queues them: a few at a time, as it goes.
    FolderId queued = 0;
    for (FolderId folder = 0; folder < kFolders; ++folder) {
        for (; queued < kFolders && queued <= folder + FolderLookAhead::kReach; ++queued)
            ahead.queue(folderOf(1, queued));
        EXPECT_EQ(ahead.lastQueued(1), queued - 1);
        const std::optional<FolderRead> read = ahead.take(1, folder, own, further);
        ASSERT_TRUE(read) << folder;
        EXPECT_EQ(read->folder, folder);
    }
    std::vector<int> timesRead(kFolders);
    for (const auto &[folder, reader] : reads.readers())
        ++timesRead.at(folder);
    EXPECT_EQ(timesRead, std::vector<int>(kFolders, 1));
    // A folder never queued, or of another walk, is the walk's own to read.
    EXPECT_FALSE(ahead.take(1, kFolders, own, further));
    ahead.queue(folderOf(2, 0));
    EXPECT_FALSE(ahead.take(1, 0, own, further));
    EXPECT_EQ(ahead.lastQueued(1), kNoFolder);
}

// While the helper reads the folder the walk wants, the walk reads the next
// one as the helper would, and then takes both.
TEST(FolderLookAhead, TheWalkReadsFurtherOnWhileTheHelperHasItsFolder)
{
    Reads reads;
    std::promise<void> helperOnFirst;
    std::promise<void> walkReadSecond;
    std::shared_future<void> secondRead = walkReadSecond.get_future().share();
    FolderLookAhead ahead([&](const FolderToRead &folder) {
        if (folder.folder == 0) {
            helperOnFirst.set_value();
            secondRead.wait();  // until the walk has read folder 1
        }
        return reads.note(folder, Reader::helper);
    });
    ahead.queue(folderOf(7, 0));
    helperOnFirst.get_future().wait();
    ahead.queue(folderOf(7, 1));
    const auto own = [&](const FolderToRead &folder) { return reads.note(folder, Reader::walkItsOwn); };
    const auto further = [&](const FolderToRead &folder) {
        FolderRead read = reads.note(folder, Reader::walkAhead);
        walkReadSecond.set_value();
        return read;
    };
    const std::optional<FolderRead> first = ahead.take(7, 0, own, further);
    ASSERT_TRUE(first);
    EXPECT_EQ(readerOf(*first), Reader::helper);
    const std::optional<FolderRead> second = ahead.take(7, 1, own, further);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->folder, 1U);
    EXPECT_EQ(readerOf(*second), Reader::walkAhead);
}

// A clear() while the helper reads drops that read too: the walk reads the
// folder again itself, as it would after the tree changed.
TEST(FolderLookAhead, WhatWasReadBeforeAClearIsNeverTaken)
{
    Reads reads;
    std::promise<void> helperOnFirst;
    std::promise<void> cleared;
    std::shared_future<void> clearDone = cleared.get_future().share();
    bool first = true;  // only the helper's first read waits
    auto ahead = std::make_unique<FolderLookAhead>([&](const FolderToRead &folder) {
        if (std::exchange(first, false)) {
            helperOnFirst.set_value();
            clearDone.wait();
        }
        return reads.note(folder, Reader::helper);
    });
    ahead->queue(folderOf(3, 0));
    helperOnFirst.get_future().wait();
    ahead->clear();
    cleared.set_value();
    const auto own = [&](const FolderToRead &folder) { return reads.note(folder, Reader::walkItsOwn); };
    EXPECT_FALSE(ahead->take(3, 0, own, own));
    // Queued again, it is read again, by whoever comes first, and that read is taken.
    ahead->queue(folderOf(3, 0));
    const std::optional<FolderRead> again = ahead->take(3, 0, own, own);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->folder, 0U);
    ahead.reset();  // the helper has ended
    EXPECT_EQ(reads.readers().size(), 2U);
}

}  // namespace
}  // namespace belmarin
