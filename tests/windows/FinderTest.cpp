// The finder on real folders through the Windows services: the walk is
// breadth-first, counts what it lists, and reaches paths past MAX_PATH.
#include "components/FindFile.h"
#include "tests/windows/Win32TempFolderFixture.h"

#include <algorithm>
#include <set>
#include <vector>

namespace belmarin::test {
namespace {

using Paths = std::vector<std::string>;

// Paths below one folder share its prefix, so the count of backslashes orders them by depth:
// `root\sub1\deep\z` has two more than `root\b.txt`.
std::size_t depthOf(const std::string &path) { return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')); }

class Finder : public TempFolderTest {
protected:
    TFindFile &listEverything(const std::string &folder)
    {
        // Folders are added to whatever attributes the finder already takes, so they are listed
        // beside files and count toward DirCount.
        TAttrOptions attributes = finder.Attributes();
        attributes.include(TAttrOption::ffDirectory);
        finder.SetAttributes(attributes);
        finder.SetDirectory(folder);
        finder.SetRecurse(true);
        finder.Execute();
        return finder;
    }

    TFindFile finder{os};
};

TEST_F(Finder, TreeWalkIsBreadthFirstAndCountsWhatItLists)
{
    scratch.makeFile("tmp/b.txt", 10);
    scratch.makeFile("tmp/sub1/deep/z", 4);
    scratch.makeFile("tmp/sub1/x", 1);
    scratch.makeFile("tmp/sub2/y", 2);
    scratch.makeFile("tmp/a.txt", 20);
    listEverything(root);

    const Paths files = finder.Files().toVector();
    const std::set<std::string> expected = {in("b.txt"),  in("sub1"),   in("a.txt"),    in("sub2"),
                                            in("sub1\\deep"), in("sub1\\x"), in("sub2\\y"), in("sub1\\deep\\z")};
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);
    // Each level is listed whole before the next, so a folder comes before anything in it.
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                               [](const std::string &a, const std::string &b) { return depthOf(a) < depthOf(b); }));
    // Three folders are counted: sub1, sub2 and sub1\deep. Five files are counted, and the size is
    // 10+4+1+2+20 = 37, so folders add nothing to the total.
    EXPECT_EQ(finder.DirCount(), 3);
    EXPECT_EQ(finder.FileCount(), 5);
    EXPECT_EQ(finder.TotalSize(), 37);
}

TEST_F(Finder, WalkReachesFilesPastMaxPath)
{
    std::string relative;
    for (int level = 0; level < 6; ++level)
        relative += std::string(50, static_cast<char>('a' + level)) + "/";
    const std::string file = scratch.makeFile("tmp/" + relative + "deep.txt", 6);
    ASSERT_GT(file.size(), static_cast<std::size_t>(MAX_PATH));
    listEverything(root + "\\");
    // Six nested folders plus deep.txt make seven entries. Breadth-first order puts the deepest
    // entry, the file, last at index 6.
    EXPECT_EQ(finder.Files().Count(), 7U);
    EXPECT_EQ(finder.Files()[6], file);
    EXPECT_EQ(finder.DirCount(), 6);
    EXPECT_EQ(finder.TotalSize(), 6);
}

}  // namespace
}  // namespace belmarin::test
