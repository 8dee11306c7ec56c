// Deleting files and removing folders on every system, on real entries below
// a private temporary folder: what goes, what stays and why, and that nothing
// kept is changed.
#include "tests/contract/ServicesFixture.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace belmarin::test {
namespace {

using Maker = std::function<void(const std::string &relative)>;

class DeleteContract : public ServicesFixture {
protected:
    Maker file(std::uint64_t size)
    {
        return [this, size](const std::string &relative) { scratch.makeFile("tmp/" + relative, size); };
    }
    Maker hiddenFile(std::uint64_t size)
    {
        return [this, size](const std::string &relative) { makeHidden(scratch.makeFile("tmp/" + relative, size)); };
    }
    Maker readOnlyFile(std::uint64_t size)
    {
        return [this, size](const std::string &relative) { makeReadOnly(scratch.makeFile("tmp/" + relative, size)); };
    }
    Maker folder()
    {
        return [this](const std::string &relative) { scratch.makeDir("tmp/" + relative); };
    }
    static Maker nothing()
    {
        return [](const std::string &) {};
    }
};

// Read-only files included: a clean deletes them as they are.
TEST_F(DeleteContract, DeletesWhatIsNotAFolderAndTellsItsBytes)
{
    const struct {
        const char *name;
        Maker make;
        std::optional<std::uint64_t> result;
        KeepReason kept = KeepReason::none;
    } cases[] = {
        {"plain.txt", file(1234), 1234},
        {"empty", file(0), 0},
        {".hidden", hiddenFile(3), 3},
        {"临时文件.txt", file(5), 5},
        {"locked.bin", readOnlyFile(8), 8},
        {"folder", folder(), std::nullopt, KeepReason::refused},
        {"missing", nothing(), std::nullopt},
    };
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(c.name);
        EXPECT_EQ(deletes->deleteFile(path), (Removal{c.result, c.kept})) << c.name;
        EXPECT_EQ(exists(path), !c.result && c.name != std::string("missing")) << c.name;
    }
}

TEST_F(DeleteContract, RemovesAFolderOnlyWhenItIsEmpty)
{
    const struct {
        const char *name;
        Maker make;
        bool removed;
    } cases[] = {
        {"empty", folder(), true},
        {".hidden-empty", [this](const std::string &r) { makeHidden(scratch.makeDir("tmp/" + r)); }, true},
        {"full", [this](const std::string &) { scratch.makeFile("tmp/full/inside"); }, false},
        {"file", file(1), false},
        {"missing", nothing(), false},
    };
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(c.name);
        EXPECT_EQ(deletes->removeFolder(path), c.removed ? Removal::went(0) : Removal::leftAlone()) << c.name;
        EXPECT_EQ(exists(path), !c.removed && c.name != std::string("missing")) << c.name;
    }
    EXPECT_TRUE(exists(in("full/inside")));
}

TEST_F(DeleteContract, FileHeldOpenIsInUseUntilItIsClosed)
{
    const std::string path = scratch.makeFile("tmp/held", 16);
    auto holder = holdOpen(path);
    ASSERT_TRUE(holder);
    auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(KeepReason::inUse));
    EXPECT_TRUE(exists(path));

    holder.reset();
    deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(path), Removal::went(16));
    EXPECT_FALSE(exists(path));
}

// Deletes prepared one after another each judge by their own rules and know
// only what they would delete themselves. Deletes that carry a clean on judge
// by theirs, leave the first's as they were, and know what both would
// delete.
TEST_F(DeleteContract, EachDeletesJudgeByTheirOwnRules)
{
    const std::string inFolder = scratch.makeFile("tmp/folder/inside", 1);
    const std::string second = scratch.makeFile("tmp/second", 2);
    const std::string third = scratch.makeFile("tmp/third", 3);
    const std::string folder = in("folder");
    // Dry runs, so that each may judge every file.
    const DeleteRules patient{.minimumAge = std::chrono::hours(1), .dryRun = true};
    const DeleteRules hasty{.dryRun = true};
    const auto waiting = os.prepareDeletes(patient);
    const auto eager = os.prepareDeletes(hasty);
    ASSERT_TRUE(waiting && eager);
    EXPECT_EQ(waiting->deleteFile(inFolder), Removal::keptFor(KeepReason::tooYoung));
    EXPECT_EQ(eager->deleteFile(inFolder), Removal::went(1));

    const auto carriedOn = waiting->continuedUnder(hasty);
    ASSERT_TRUE(carriedOn);
    EXPECT_EQ(carriedOn->deleteFile(second), Removal::went(2));
    EXPECT_EQ(waiting->deleteFile(third), Removal::keptFor(KeepReason::tooYoung));

    // Emptied of what it would delete, the folder would go; the deletes of
    // a new clean know of nothing gone from it.
    const auto eagerCarriedOn = eager->continuedUnder(hasty);
    const auto fresh = os.prepareDeletes(hasty);
    ASSERT_TRUE(eagerCarriedOn && fresh);
    EXPECT_EQ(eagerCarriedOn->removeFolder(folder), Removal::went(0));
    EXPECT_EQ(fresh->removeFolder(folder), Removal::leftAlone());
    for (const std::string &path : {inFolder, second, third, folder})
        EXPECT_TRUE(exists(path)) << path;
}

// A delete that keeps a read-only file leaves it read-only, whatever the
// reason it stays.
TEST_F(DeleteContract, KeptFilesStayReadOnly)
{
    const std::string held = scratch.makeFile("tmp/held", 10);
    const std::string young = scratch.makeFile("tmp/young", 11);
    makeReadOnly(held);
    makeReadOnly(young);
    const auto holder = holdOpen(held);
    ASSERT_TRUE(holder);

    const struct {
        std::string path;
        std::chrono::seconds minimumAge;
        KeepReason reason;
    } cases[] = {
        {held, std::chrono::seconds(0), KeepReason::inUse},
        {young, std::chrono::hours(1), KeepReason::tooYoung},
    };
    for (const auto &[path, minimumAge, reason] : cases) {
        const auto deletes = os.prepareDeletes({minimumAge, false});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(reason)) << path;
        EXPECT_TRUE(isReadOnly(path)) << path;
    }
}

// A dry run makes every check and reports what a clean would do, changing nothing.
TEST_F(DeleteContract, DryRunChecksEverythingAndChangesNothing)
{
    const std::string plain = scratch.makeFile("tmp/plain", 5);
    const std::string locked = scratch.makeFile("tmp/locked", 6);
    makeReadOnly(locked);
    const std::string held = scratch.makeFile("tmp/held", 7);
    const std::string empty = scratch.makeDir("tmp/empty");
    const auto holder = holdOpen(held);
    ASSERT_TRUE(holder);

    const auto deletes = os.prepareDeletes({std::chrono::seconds(0), true});
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(plain), Removal::went(5));
    EXPECT_EQ(deletes->deleteFile(locked), Removal::went(6));
    EXPECT_EQ(deletes->deleteFile(held), Removal::keptFor(KeepReason::inUse));
    // Nothing keeps it; whether the dry run promises it is each system's own.
    EXPECT_EQ(deletes->removeFolder(empty).kept, KeepReason::none);

    for (const std::string &path : {plain, locked, held, empty})
        EXPECT_TRUE(exists(path)) << path;
    EXPECT_TRUE(isReadOnly(locked));
}

// Each link to a file frees nothing until the last one goes, wherever the
// links lie; a dry run promises the same bytes, and a link it would leave
// keeps the data.
TEST_F(DeleteContract, BytesAreFreedWithTheLastLink)
{
    constexpr std::uint64_t size = 1'000'000;
    const std::string first = scratch.makeFile("tmp/link-0", size);
    scratch.makeDir("tmp/sub");
    std::vector<std::string> links{first};
    for (int i = 1; i <= 50; ++i) {
        links.push_back(in((i % 2 ? "sub/link-" : "link-") + std::to_string(i)));
        makeHardLink(first, links.back());
    }
    const std::string single = scratch.makeFile("tmp/single", 7);
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "clean");
        const auto deletes = os.prepareDeletes({std::chrono::seconds(0), dryRun});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->deleteFile(single), Removal::went(7));
        for (const std::string &path : links) {
            const bool last = path == links.back();
            EXPECT_EQ(deletes->deleteFile(path), Removal::went(last ? size : 0)) << path;
            EXPECT_EQ(exists(path), dryRun) << path;
        }
    }

    // Another link left outside what goes: nothing is freed, in either.
    const std::string kept = scratch.makeFile("tmp/kept-0", size);
    makeHardLink(kept, scratch / "outside-link");
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run, a link outside" : "clean, a link outside");
        const auto deletes = os.prepareDeletes({std::chrono::seconds(0), dryRun});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->deleteFile(kept), Removal::went(0));
    }
}

}  // namespace
}  // namespace belmarin::test
