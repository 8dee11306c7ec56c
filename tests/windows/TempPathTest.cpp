// Which folder the services take as the temporary folder on Windows, and that
// every change stays below the folder they took at start.
#include "tests/windows/Win32TempFolderFixture.h"

namespace belmarin::test {
namespace {

TEST(TempPath, IsWhatWindowsAnswersWhenItIsAFolderButNotADrivesRoot)
{
    ScratchDir scratch;
    const std::string folder = scratch.makeDir("tmp");
    const std::string file = scratch.makeFile("file");
    const struct {
        std::string configured;
        std::string expected;
    } cases[] = {
        // Windows answers with one separator at the end.
        {folder, folder + "\\"},
        {folder + "\\", folder + "\\"},
        {scratch / "missing", ""},
        {file, ""},
        {"C:\\", ""},
        {folder.substr(0, 3), ""},
        {folder + "\\" + std::string(300, 'x'), ""},
    };
    for (const auto &c : cases) {
        ScopedTmpdir tmpdir(c.configured);
        Win32OsServices os;
        EXPECT_EQ(os.tempPath(), c.expected) << c.configured;
    }
}

class Containment : public TempFolderTest {};

TEST_F(Containment, FolderStaysTheOneTakenAtStart)
{
    const std::string farFile = scratch.makeFile("outside/farFile.txt", 1);
    {
        ScopedTmpdir elsewhere(outside);
        EXPECT_EQ(os.tempPath(), root + "\\");
        EXPECT_FALSE(os.deleteFile(farFile));
    }
    // Someone moves the folder away and makes another under its name.
    const std::string mine = scratch.makeFile("tmp/mine.txt", 3);
    ASSERT_TRUE(::MoveFileW(withLongPathPrefix(toWide(root)).c_str(),
                            withLongPathPrefix(toWide(scratch / "moved")).c_str()));
    const std::string impostor = scratch.makeFile("tmp/mine.txt", 4);
    EXPECT_FALSE(os.deleteFile(in("mine.txt")));
    EXPECT_TRUE(exists(impostor));
    EXPECT_TRUE(exists(scratch / "moved/mine.txt"));
}

}  // namespace
}  // namespace belmarin::test
