// Which folder the services take as the temporary folder, and that every
// change stays below the folder they took at start.
#include "platform/TempRoot.h"
#include "tests/platform/TempFolderFixture.h"

#include <unistd.h>

#include <cstdio>

namespace belmarin::test {
namespace {

TEST(TempPath, IsTheConfiguredFolderWhenItCanBeUsed)
{
    ScratchDir scratch;
    const std::string folder = scratch.makeDir("tmp");
    const std::string file = scratch.makeFile("file");
    ASSERT_EQ(::symlink(folder.c_str(), (scratch / "link").c_str()), 0);
    ASSERT_EQ(::symlink("/", (scratch / "root-link").c_str()), 0);
    // Climbs from the scratch folder up to the root directory.
    std::string upToRoot = scratch.path();
    for (char c : scratch.path())
        if (c == '/')
            upToRoot += "/..";
    const struct {
        std::string configured;
        std::string expected;
    } cases[] = {
        {folder, folder},
        {folder + "/", folder + "/"},
        {scratch / "link", scratch / "link"},
        {scratch / "missing", ""},
        {file, ""},
        {"relative/folder", ""},
        {"/", ""},
        {"//", ""},
        {"/.", ""},
        {upToRoot, ""},
        {scratch / "root-link", ""},
    };
    for (const auto &c : cases) {
        ScopedTmpdir tmpdir(c.configured);
        PosixOsServices os;
        EXPECT_EQ(os.tempPath(), c.expected) << c.configured;
    }
}

TEST(TempPath, UnsetOrEmptyMeansTheSystemDefault)
{
    EXPECT_EQ(configuredTempFolder(nullptr), P_tmpdir);
    EXPECT_EQ(configuredTempFolder(""), P_tmpdir);
    EXPECT_EQ(configuredTempFolder("/elsewhere"), "/elsewhere");
}

class Containment : public TempFolderTest {};

TEST_F(Containment, NothingOutsideTheFolderIsChanged)
{
    const std::string sibling = scratch.makeDir("tmp2");
    ASSERT_EQ(::symlink(outside.c_str(), in("link").c_str()), 0);
    for (const std::string &folder : {outside, sibling}) {
        scratch.makeFile(folder.substr(scratch.path().size() + 1) + "/far.txt", 1);
        const std::string locked = scratch.makeFile(folder.substr(scratch.path().size() + 1) + "/far-locked.txt", 1);
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        scratch.makeDir(folder.substr(scratch.path().size() + 1) + "/far-empty");
    }
    // Each reaches a folder outside: directly, climbing out, through a link,
    // or by a name that merely starts like the temporary folder's.
    for (const std::string &folder : {outside, in("../outside"), in("link"), sibling}) {
        EXPECT_FALSE(os.deleteFile(folder + "/far.txt")) << folder;
        EXPECT_FALSE(os.resetAttributes(folder + "/far-locked.txt")) << folder;
        EXPECT_FALSE(os.removeFolder(folder + "/far-empty")) << folder;
    }
    for (const std::string &folder : {outside, sibling}) {
        EXPECT_TRUE(exists(folder + "/far.txt"));
        EXPECT_EQ(permissionsOf(folder + "/far-locked.txt"), 0444U);
        EXPECT_TRUE(exists(folder + "/far-empty"));
    }
}

TEST_F(Containment, TheFolderItselfIsNeverRemoved)
{
    for (const std::string &path : {root, root + "/", root + "//"})
        EXPECT_FALSE(os.removeFolder(path)) << path;
    EXPECT_TRUE(exists(root));
}

TEST_F(Containment, FolderStaysTheOneTakenAtStart)
{
    const std::string far = scratch.makeFile("outside/far.txt", 1);
    {
        ScopedTmpdir elsewhere(outside);
        EXPECT_EQ(os.tempPath(), root);
        EXPECT_FALSE(os.deleteFile(far));
    }
    // Someone moves the folder away and puts a link to elsewhere in its place.
    const std::string mine = scratch.makeFile("tmp/mine.txt", 3);
    ASSERT_EQ(::rename(root.c_str(), (scratch / "moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), root.c_str()), 0);
    EXPECT_FALSE(os.deleteFile(in("far.txt")));
    EXPECT_TRUE(exists(far));
    EXPECT_EQ(os.deleteFile(in("mine.txt")), 3U);
    EXPECT_FALSE(exists(scratch / "moved/mine.txt"));
}

}  // namespace
}  // namespace belmarin::test
