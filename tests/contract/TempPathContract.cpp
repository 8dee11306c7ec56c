// Which folder the services take as the temporary folder, on every system,
// and that every change stays below the folder they took at start.
#include "tests/contract/ServicesFixture.h"

#include <memory>
#include <vector>

namespace belmarin::test {
namespace {

class TempPathContract : public ServicesFixture {};

TEST_F(TempPathContract, IsTheConfiguredFolderWhenItCanBeUsed)
{
    const std::string file = scratch.makeFile("file");
    const struct {
        std::string configured;
        std::string expected;
    } cases[] = {
        {root, asTaken(root)},
        {root + kSeparator, root + kSeparator},
        {scratch / "missing", ""},
        {file, ""},
        {fileSystemRoot(root), ""},
    };
    for (const auto &c : cases) {
        ScopedTmpdir configured(c.configured);
        Services services;
        EXPECT_EQ(services.tempPath(), c.expected) << c.configured;
    }
}

TEST_F(TempPathContract, NothingOutsideTheFolderIsChanged)
{
    const std::string sibling = scratch.makeDir("tmp2");
    for (const std::string &folder : {std::string("outside"), std::string("tmp2")}) {
        scratch.makeFile(folder + "/far.txt", 1);
        makeReadOnly(scratch.makeFile(folder + "/far-locked.txt", 1));
        scratch.makeDir(folder + "/far-empty");
    }
    // Each reaches a folder outside: directly, climbing out, by a name that
    // merely starts like the temporary folder's, or in the system's own ways.
    std::vector<std::string> waysOut = {outside, in("../outside"), sibling};
    for (const std::string &way : ownWaysOut())
        waysOut.push_back(way);
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const std::string &folder : waysOut) {
        EXPECT_FALSE(deletes->deleteFile(folder + kSeparator + "far.txt")) << folder;
        EXPECT_FALSE(deletes->deleteFile(folder + kSeparator + "far-locked.txt")) << folder;
        EXPECT_FALSE(deletes->removeFolder(folder + kSeparator + "far-empty")) << folder;
    }
    // Nor by a name that climbs out, given beside the folder that holds it.
    const std::string climbing = std::string("..") + kSeparator + "outside" + kSeparator + "far.txt";
    for (const std::string &folder : {root, root + kSeparator})
        EXPECT_FALSE(deletes->deleteFileIn(folder, climbing)) << folder;
    for (const std::string &folder : {outside, sibling}) {
        EXPECT_TRUE(exists(folder + kSeparator + "far.txt")) << folder;
        EXPECT_TRUE(isReadOnly(folder + kSeparator + "far-locked.txt")) << folder;
        EXPECT_TRUE(exists(folder + kSeparator + "far-empty")) << folder;
    }
}

TEST_F(TempPathContract, TheFolderItselfIsNeverRemoved)
{
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const std::string &path : {root, root + kSeparator, root + kSeparator + kSeparator})
        EXPECT_FALSE(deletes->removeFolder(path)) << path;
    EXPECT_TRUE(exists(root));
}

TEST_F(TempPathContract, FolderStaysTheOneTakenAtStart)
{
    const std::string farFile = scratch.makeFile("outside/far.txt", 1);
    std::unique_ptr<Deletes> deletes;
    {
        ScopedTmpdir elsewhere(outside);
        EXPECT_EQ(os.tempPath(), asTaken(root));
        deletes = os.prepareDeletes();
        ASSERT_TRUE(deletes);
        EXPECT_FALSE(deletes->deleteFile(farFile));
    }
    EXPECT_TRUE(exists(farFile));

    // Someone moves the folder away and makes another under its name.
    scratch.makeFile("tmp/mine.txt", 3);
    moveFolder(root, scratch / "moved");
    const std::string impostor = scratch.makeFile("tmp/mine.txt", 4);
    const Removal removal = deletes->deleteFile(in("mine.txt"));
    EXPECT_TRUE(exists(impostor));
    if (takenFolderFollowsAMove()) {
        EXPECT_EQ(removal, Removal::went(3));
        EXPECT_FALSE(exists(scratch / "moved/mine.txt"));
    } else {
        EXPECT_EQ(removal, Removal::leftAlone());
        EXPECT_TRUE(exists(scratch / "moved/mine.txt"));
    }
}

}  // namespace
}  // namespace belmarin::test
