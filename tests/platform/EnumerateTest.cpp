// Folder enumeration on real folders: what each kind of entry looks like,
// which entries a mask keeps out, which folders can be read at all, and the
// wildcard rules.
#include "platform/Wildcard.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/EnumerateListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace belmarin::test {
namespace {


constexpr std::uint64_t kGiB = 1ULL << 30;

class Enumerate : public TempFolderTest {
protected:
    Listing list(const std::string &folder, std::string_view wildcard = "*.*", std::uint32_t mask = kAllAttributes)
    {
        return listFolder(os, folder, wildcard, mask);
    }

    // One entry of every kind in the temporary folder.
    void makeEveryKind()
    {
        scratch.makeFile("tmp/plain.txt", 5);
        scratch.makeFile("tmp/.hidden", 3);
        ASSERT_EQ(::chmod(scratch.makeFile("tmp/locked.bin", 7).c_str(), 0444), 0);
        scratch.makeDir("tmp/folder");
        ASSERT_EQ(::chmod(scratch.makeDir("tmp/.secret").c_str(), 0555), 0);
        ASSERT_EQ(::symlink("plain.txt", in("file-link").c_str()), 0);
        ASSERT_EQ(::symlink("folder", in("folder-link").c_str()), 0);
        ASSERT_EQ(::mkfifo(in("pipe").c_str(), 0600), 0);
        ASSERT_EQ(::mknod(in("socket").c_str(), S_IFSOCK | 0600, 0), 0);
        scratch.makeFile("tmp/临时文件.txt", 2);
    }
};

TEST_F(Enumerate, EachKindOfEntryHasItsAttributesAndSize)
{
    makeEveryKind();
    const Listing expected = {
        {".", {faDirectory, 0}},
        {"..", {faDirectory, 0}},
        {"plain.txt", {faArchive, 5}},
        {".hidden", {faArchive | faHidden, 3}},
        {"locked.bin", {faArchive | faReadOnly, 7}},
        {"folder", {faDirectory, 0}},
        {".secret", {faDirectory | faHidden | faReadOnly, 0}},
        {"file-link", {faNormal, 0}},
        {"folder-link", {faNormal, 0}},
        {"pipe", {faSystem, 0}},
        {"socket", {faSystem, 0}},
        {"临时文件.txt", {faArchive, 2}},
    };
    EXPECT_EQ(list(root), expected);
}

TEST_F(Enumerate, MaskKeepsOutOnlyHiddenSystemAndFolderEntriesItDoesNotHold)
{
    makeEveryKind();
    const Names always = {"plain.txt", "locked.bin", "file-link", "folder-link", "临时文件.txt"};
    const struct {
        std::uint32_t mask;
        Names extra;
    } cases[] = {
        {0, {}},
        {faReadOnly | faArchive, {}},
        {faHidden, {".hidden"}},
        {faSystem, {"pipe", "socket"}},
        {faDirectory, {".", "..", "folder"}},
        {faHidden | faDirectory, {".", "..", "folder", ".hidden", ".secret"}},
        {faReadOnly | faHidden | faSystem | faArchive, {".hidden", "pipe", "socket"}},
        {kAllAttributes, {".", "..", "folder", ".hidden", ".secret", "pipe", "socket"}},
    };
    for (const auto &c : cases) {
        Names expected = always;
        expected.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(namesOf(list(root, "*.*", c.mask)), expected) << "mask " << c.mask;
    }
}

TEST_F(Enumerate, SizeOfAFileOverFourGibibytesIsKeptWhole)
{
    const std::string big = scratch.makeFile("tmp/sparse.img");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(5 * kGiB)), 0);
    EXPECT_EQ(list(root).at("sparse.img"), std::pair(std::uint32_t{faArchive}, 5 * kGiB));
}

TEST_F(Enumerate, FolderWithOrWithoutTrailingSeparatorGivesTheSameEntries)
{
    scratch.makeFile("tmp/sub/a.txt", 1);
    scratch.makeDir("tmp/sub/inner");
    for (const std::string &folder : {root, root + "/", in("sub"), in("sub/")}) {
        const Listing listing = list(folder);
        EXPECT_FALSE(listing.empty()) << folder;
        EXPECT_EQ(listing, list(folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder + "/")) << folder;
    }
    EXPECT_EQ(namesOf(list(in("sub/"))), (Names{".", "..", "a.txt", "inner"}));
}

TEST_F(Enumerate, FolderThatCannotBeReadFromHereYieldsNothing)
{
    scratch.makeFile("tmp/plain.txt", 1);
    scratch.makeFile("tmp/folder/inner.txt", 1);
    scratch.makeFile("outside/far.txt", 1);
    ASSERT_EQ(::symlink("folder", in("folder-link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), in("outside-link").c_str()), 0);
    // Below the temporary folder no link is followed and no ".." climbs out.
    for (const std::string &folder : {in("missing/"), in("plain.txt/"), in("folder-link/"), in("outside-link/"),
                                      in("folder/../"), in("folder/../../outside/")}) {
        EXPECT_TRUE(list(folder).empty()) << folder;
        int subfolders = 0;
        os.enumerateSubfolders(folder, [&](std::string_view) { ++subfolders; });
        EXPECT_EQ(subfolders, 0) << folder;
    }
}

TEST_F(Enumerate, FolderElsewhereIsReadAsItStands)
{
    scratch.makeFile("outside/far.txt", 1);
    ASSERT_EQ(::symlink(outside.c_str(), (scratch / "outside-link").c_str()), 0);
    EXPECT_EQ(namesOf(list(scratch / "outside-link/")), (Names{".", "..", "far.txt"}));
}

TEST_F(Enumerate, SubfoldersAreTheFolderEntriesInTheSameOrder)
{
    makeEveryKind();
    scratch.makeDir("tmp/another");
    const auto [expected, subfolders] = folderEntriesAndSubfolders(os, root + "/");

    EXPECT_EQ(subfolders, expected);
    EXPECT_EQ(Names(subfolders.begin(), subfolders.end()), (Names{".", "..", "folder", ".secret", "another"}));
}

TEST_F(Enumerate, WildcardSelectsNamesWhateverTheirCase)
{
    for (const char *name : {"a.txt", "B.TXT", ".dot.txt", "c.text", "txt", "d.txt.bak"})
        scratch.makeFile(std::string("tmp/") + name);
    EXPECT_EQ(namesOf(list(root, "*.txt")), (Names{"a.txt", "B.TXT", ".dot.txt"}));
}

TEST(Wildcard, FollowsTheRulesOfTheSystemTheProgramComesFrom)
{
    const struct {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.*", "..", true},
        {"*", "x", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "txt", false},
        {"file", "FILE", true},
        {"file", "file2", false},
        {"*b*", "abc", true},
        {"*b*", "acd", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a??", "a", true},
        {"a??", "abc", true},
        {"a??", "abcd", false},
        {"a?.txt", "a.txt", true},
        {"a?.txt", "ab.txt", true},
        {"foo.*", "foo", true},
        {"foo.*", "foo.bar", true},
        {"foo.*", "foobar", false},
        {"*.", "noext", true},
        {"*.", "a.b", false},
        {"临*.txt", "临时文件.txt", true},
        {"临*.txt", "文件.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesWildcard(c.name, c.pattern), c.matches) << c.pattern << " on " << c.name;
}

}  // namespace
}  // namespace belmarin::test
