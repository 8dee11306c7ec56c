// Folder enumeration on POSIX's own kinds of entry (links, sockets, modes),
// and the wildcard rules. What every system shares is in
// tests/contract/EnumerateContract.cpp.
#include "platform/Wildcard.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/EnumerateListing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

class Enumerate : public TempFolderTest {
protected:
    Listing list(const std::string &folder, std::string_view wildcard = "*.*", std::uint32_t mask = kAllAttributes)
    {
        return listFolder(os, folder, wildcard, mask);
    }

    // The kinds of entry only POSIX has, beside a plain file.
    void makeOwnKinds()
    {
        scratch.makeFile("tmp/plain.txt", 5);
        ASSERT_EQ(::chmod(scratch.makeDir("tmp/.secret").c_str(), 0555), 0);
        ASSERT_EQ(::symlink("plain.txt", in("file-link").c_str()), 0);
        ASSERT_EQ(::symlink(".secret", in("folder-link").c_str()), 0);
        ASSERT_EQ(::mknod(in("socket").c_str(), S_IFSOCK | 0600, 0), 0);
    }
};

// The kinds every system has are in tests/contract/EnumerateContract.cpp.
TEST_F(Enumerate, LinksSocketsAndModesHaveTheirAttributes)
{
    makeOwnKinds();
    const Listing expected = {
        {"plain.txt", {faArchive, 5}},
        {".secret", {faDirectory | faHidden | faReadOnly, 0}},
        {"file-link", {faNormal, 0}},
        {"folder-link", {faNormal, 0}},
        {"socket", {faSystem, 0}},
    };
    EXPECT_EQ(list(root), expected);
}

// A link is neither a folder nor a system entry: no mask keeps it out.
TEST_F(Enumerate, MaskLetsLinksThroughAndKeepsSocketsOut)
{
    makeOwnKinds();
    const struct {
        std::uint32_t mask;
        Names expected;
    } cases[] = {
        {0, {"plain.txt", "file-link", "folder-link"}},
        {faSystem, {"plain.txt", "file-link", "folder-link", "socket"}},
        {faHidden | faDirectory, {".secret", "plain.txt", "file-link", "folder-link"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(list(root, "*.*", c.mask)), c.expected) << "mask " << c.mask;
}

// A link to a folder is no subfolder, and a read-only folder is one.
TEST_F(Enumerate, SubfoldersLeaveLinksOut)
{
    makeOwnKinds();
    const auto [entries, subfolders] = folderEntriesAndSubfolders(os, root + "/");
    EXPECT_EQ(subfolders, entries);
    EXPECT_EQ(Names(subfolders.begin(), subfolders.end()), (Names{".secret"}));
}

// A walk asks for a folder's subfolders and then for its entries. A folder
// with more names than are kept between the two (here 5 MB of them) is read
// again for its entries, and each call still gives all it holds.
TEST_F(Enumerate, AWalkGetsAllOfAFolderTooLargeToKeep)
{
    constexpr int kFiles = 20000;
    const std::string many = scratch.makeDir("tmp/many");
    for (int i = 0; i < kFiles; ++i) {
        std::string name = std::to_string(i);
        name.resize(250, 'n');
        scratch.makeFile("tmp/many/" + name, static_cast<std::uint64_t>(i % 3));
    }
    for (const char *folder : {"a", "b", "c"})
        scratch.makeDir(std::string("tmp/many/") + folder);
    FolderTable walk;
    const FolderId top = walk.addTop(many);
    Names subfolders;
    os.enumerateFolderSubfolders(walk, top, [&](std::string_view name) { subfolders.emplace(name); });
    std::size_t files = 0;
    std::size_t folders = 0;
    std::uint64_t bytes = 0;
    os.enumerateFolder(walk, top, "*.*", kAllAttributes, [&](const DirEntry &entry) {
        ((entry.attributes & faDirectory) != 0 ? folders : files) += 1;
        bytes += entry.size;
    });
    EXPECT_EQ(subfolders, (Names{"a", "b", "c"}));
    EXPECT_EQ(files, static_cast<std::size_t>(kFiles));
    EXPECT_EQ(folders, 3U);
    EXPECT_EQ(bytes, static_cast<std::uint64_t>(kFiles / 3 * (0 + 1 + 2) + 0 + 1));
}

// A whole tree walked as the finder walks it: each folder's subfolders, then
// its entries, in the order the folders were numbered. The folders it comes
// to next are read ahead on a second thread, so the walk runs several times,
// and each time every file must be found once, in its own folder, with its
// own size.
TEST_F(Enumerate, AWalkReadingAheadGivesEachFolderItsOwnEntries)
{
    std::map<std::string, std::uint64_t> made;  // path -> size
    std::uint64_t size = 0;
    const auto makeFiles = [&](const std::string &folder, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = folder + "/f" + std::to_string(i) + (i % 2 == 0 ? ".log" : ".tmp");
            made[in(name)] = ++size;
            scratch.makeFile("tmp/" + name, size);
        }
    };
    for (int top = 0; top < 40; ++top) {
        const std::string folder = "t" + std::to_string(top);
        makeFiles(folder, 3);
        for (int sub = 0; sub < 3; ++sub)
            makeFiles(folder + "/s" + std::to_string(sub), 4);
    }
    // Too many names to hold ahead (over a megabyte), and one that cannot be
    // read unless the user may read anything, both well ahead of the walk.
    for (int i = 0; i < 5000; ++i) {
        std::string name = "t30/s1/many/" + std::to_string(i);
        name.resize(240, 'n');
        made[in(name)] = 7;
        scratch.makeFile("tmp/" + name, 7);
    }
    makeFiles("t35/shut", 2);
    ASSERT_EQ(::chmod(in("t35/shut").c_str(), 0), 0);
    const bool shutIsRead = ::access(in("t35/shut").c_str(), R_OK) == 0;
    if (!shutIsRead)
        std::erase_if(made, [&](const auto &entry) { return entry.first.starts_with(in("t35/shut/")); });

    const auto walk = [&](const auto &wildcardOf) {
        std::map<std::string, std::uint64_t> found;
        std::vector<std::string> unreadable;
        FolderTable table;
        for (FolderId folder = table.addTop(root); folder < table.size(); ++folder) {
            const FolderListing subfolders = os.enumerateFolderSubfolders(
                table, folder, [&](std::string_view name) { table.addSubfolder(folder, name); });
            const std::string path = table.pathOf(folder);
            const FolderListing entries =
                os.enumerateFolder(table, folder, wildcardOf(path), kAllAttributes & ~faDirectory,
                                   [&](const DirEntry &entry) {
                EXPECT_TRUE(found.emplace(path + std::string(entry.name), entry.size).second)
                    << "listed twice: " << path << entry.name;
            });
            EXPECT_EQ(subfolders, entries) << path;
            if (entries != FolderListing::read)
                unreadable.push_back(path);
        }
        EXPECT_EQ(unreadable, shutIsRead ? std::vector<std::string>{} : std::vector{in("t35/shut") + "/"});
        return found;
    };
    for (int round = 0; round < 5; ++round)
        ASSERT_EQ(walk([](const std::string &) { return "*.*"; }), made) << "round " << round;
    // Folders asked with another wildcard than the walk's before them give
    // what each asked for, though the look-ahead used the walk's.
    const auto logsOnlyIn = [](const std::string &folder) { return folder.ends_with("s1/"); };
    std::map<std::string, std::uint64_t> expected = made;
    std::erase_if(expected, [&](const auto &entry) {
        const auto [folder, name] = folderAndName(entry.first);
        return logsOnlyIn(std::string(folder)) && !name.ends_with(".log");
    });
    ASSERT_LT(expected.size(), made.size());
    EXPECT_EQ(walk([&](const std::string &folder) { return logsOnlyIn(folder) ? "*.log" : "*.*"; }), expected);
}

// A folder the running user may not read lists nothing and says so, apart
// when another user owns it: its entries are unknown, not absent.
TEST_F(Enumerate, FolderTheUserMayNotReadIsReported)
{
    scratch.makeFile("tmp/mine/inside", 1);
    scratch.makeFile("tmp/theirs/inside", 1);
    scratch.makeFile("tmp/open/inside", 1);
    const std::string mine = in("mine") + "/";
    const std::string theirs = in("theirs") + "/";
    ASSERT_EQ(::chmod(mine.c_str(), 0), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0700), 0);
    const struct {
        std::string folder;
        FolderListing outcome;
        bool listsNothing;
        bool needsOtherUser;
    } cases[] = {
        {mine, FolderListing::unreadable, true, false},
        {theirs, FolderListing::othersUnreadable, true, true},
        {in("open") + "/", FolderListing::read, false, false},
        {in("missing") + "/", FolderListing::read, true, false},
    };
    // The number of the first case that goes otherwise, or 0.
    const auto firstMismatch = [&](bool otherUser) {
        LinuxOsServices services({}, root);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            if (cases[i].needsOtherUser && !otherUser)
                continue;
            FolderListing entries{};
            const Listing listing = listFolder(services, cases[i].folder, "*.*", kAllAttributes, &entries);
            const FolderListing subfolders =
                enumeratePathSubfolders(services, cases[i].folder, [](std::string_view) {});
            if (entries != cases[i].outcome || subfolders != cases[i].outcome ||
                listing.empty() != cases[i].listsNothing)
                return static_cast<int>(i + 1);
        }
        return 0;
    };
    if (!canSwitchUser()) {
        if (::access(mine.c_str(), R_OK) == 0)
            GTEST_SKIP() << "this user reads a folder whatever its mode says";
        EXPECT_EQ(firstMismatch(false), 0) << "(the folder of another user needs root to make)";
        return;
    }
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    for (const std::string &path : {root, in("mine"), in("open"), in("open/inside")})
        ASSERT_TRUE(giveTo(path, kUser)) << path;
    ASSERT_TRUE(giveTo(in("theirs"), kOtherUser));
    EXPECT_EQ(exitStatusAsUser(kUser, [&] { return firstMismatch(true); }), 0);
}

// Links are followed outside the temporary folder, never below it.
TEST_F(Enumerate, FolderElsewhereIsReadThroughALink)
{
    scratch.makeFile("outside/far.txt", 1);
    ASSERT_EQ(::symlink(outside.c_str(), (scratch / "outside-link").c_str()), 0);
    EXPECT_EQ(namesOf(list(scratch / "outside-link/")), (Names{"far.txt"}));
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
