// Folder enumeration on real folders, on every system: what each kind of
// entry looks like, which entries a mask keeps out, which folders can be read
// at all, and that the wildcard ignores case.
#include "tests/contract/ServicesFixture.h"
#include "tests/support/EnumerateListing.h"

#include <utility>
#include <vector>

namespace belmarin::test {
namespace {

// 5 * kGiB is 5,368,709,120 bytes, above the 4,294,967,296 that 32 bits can hold, so a size kept
// in 32 bits would come out wrong.
constexpr std::uint64_t kGiB = 1ULL << 30;

class EnumerateContract : public ServicesFixture {
protected:
    // Lists with the all-names wildcard and every attribute in the mask unless told otherwise, so
    // hidden, system and folder entries are all shown.
    Listing list(const std::string &folder, std::string_view wildcard = "*.*", std::uint32_t mask = kAllAttributes)
    {
        Listing listing = listFolder(os, folder, wildcard, mask);
        for (auto &entry : listing)
            entry.second.first &= comparedBits();
        return listing;
    }

    // One entry of every kind all systems have, in the temporary folder.
    void makeEveryKind()
    {
        scratch.makeFile("tmp/plain.txt", 5);
        makeHidden(scratch.makeFile("tmp/.hidden", 3));
        makeReadOnly(scratch.makeFile("tmp/locked.bin", 7));
        makeSystemEntry(in("system-entry"));
        scratch.makeDir("tmp/folder");
        makeHidden(scratch.makeDir("tmp/.secret"));
        scratch.makeFile("tmp/临时文件.txt", 2);
    }
};

TEST_F(EnumerateContract, EachKindOfEntryHasItsAttributesAndSize)
{
    makeEveryKind();
    // Folders carry size 0; every plain file carries the archive bit beside its own.
    const Listing expected = {
        {"plain.txt", {faArchive, 5}},
        {".hidden", {faArchive | faHidden, 3}},
        {"locked.bin", {faArchive | faReadOnly, 7}},
        {"system-entry", {systemEntryAttributes(), 0}},
        {"folder", {faDirectory, 0}},
        {".secret", {faDirectory | faHidden, 0}},
        {"临时文件.txt", {faArchive, 2}},
    };
    EXPECT_EQ(list(root), expected);
}

TEST_F(EnumerateContract, MaskKeepsOutOnlyHiddenSystemAndFolderEntriesItDoesNotHold)
{
    makeEveryKind();
    // These carry no hidden, system or folder bit, so every mask, even 0, lets them through.
    const Names always = {"plain.txt", "locked.bin", "临时文件.txt"};
    const struct {
        std::uint32_t mask;
        Names extra;
    } cases[] = {
        {0, {}},
        {faReadOnly | faArchive, {}},
        {faHidden, {".hidden"}},
        {faSystem, {"system-entry"}},
        {faDirectory, {"folder"}},
        {faHidden | faDirectory, {"folder", ".hidden", ".secret"}},
        {faReadOnly | faHidden | faSystem | faArchive, {".hidden", "system-entry"}},
        {kAllAttributes, {"folder", ".hidden", ".secret", "system-entry"}},
    };
    // Read-only and archive bits in the mask add nothing; only hidden, system and folder bits let
    // more entries in.
    for (const auto &c : cases) {
        Names expected = always;
        expected.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(namesOf(list(root, "*.*", c.mask)), expected) << "mask " << c.mask;
    }
}

TEST_F(EnumerateContract, SizeOfAFileOverFourGibibytesIsKeptWhole)
{
    makeSparse(scratch.makeFile("tmp/sparse.img"), 5 * kGiB);
    EXPECT_EQ(list(root).at("sparse.img"), std::pair(std::uint32_t{faArchive}, 5 * kGiB));
}

TEST_F(EnumerateContract, FolderWithOrWithoutTrailingSeparatorGivesTheSameEntries)
{
    scratch.makeFile("tmp/sub/a.txt", 1);
    scratch.makeDir("tmp/sub/inner");
    // Each folder is listed in both forms, with and without the trailing separator, and the two
    // listings must match.
    for (const std::string &folder : {root, root + kSeparator, in("sub"), in("sub") + kSeparator}) {
        const Listing listing = list(folder);
        EXPECT_FALSE(listing.empty()) << folder;
        const bool trailing = folder.back() == kPathSeparator;
        // Drops the separator when there is one and adds it when there is none, to get the other
        // form.
        EXPECT_EQ(listing, list(trailing ? folder.substr(0, folder.size() - 1) : folder + kSeparator)) << folder;
    }
    EXPECT_EQ(namesOf(list(in("sub") + kSeparator)), (Names{"a.txt", "inner"}));
}

TEST_F(EnumerateContract, FolderThatCannotBeReadFromHereYieldsNothing)
{
    scratch.makeFile("tmp/plain.txt", 1);
    scratch.makeFile("tmp/folder/inner.txt", 1);
    scratch.makeFile("outside/far.txt", 1);
    // Missing, not a folder, or climbing out with "..".
    std::vector<std::string> folders = {in("missing/"), in("plain.txt/"), in("folder/../"),
                                        in("folder/../../outside/")};
    // The last character becomes the system's separator, so each path names its folder with a
    // trailing separator.
    for (std::string &folder : folders)
        folder.back() = kPathSeparator;
    // Folders that only some systems refuse are added to the common ones.
    for (const std::string &folder : ownFoldersNotReadFromHere())
        folders.push_back(folder);
    for (const std::string &folder : folders) {
        EXPECT_TRUE(list(folder).empty()) << folder;
        int subfolders = 0;
        // Subfolder enumeration must find nothing in these folders either, just as listing does.
        enumeratePathSubfolders(os, folder, [&](std::string_view) { ++subfolders; });
        EXPECT_EQ(subfolders, 0) << folder;
    }
}

TEST_F(EnumerateContract, FolderElsewhereIsReadAsItStands)
{
    scratch.makeFile("outside/far.txt", 1);
    EXPECT_EQ(namesOf(list(outside + kSeparator)), (Names{"far.txt"}));
}

TEST_F(EnumerateContract, SubfoldersAreTheFolderEntriesInTheSameOrder)
{
    makeEveryKind();
    scratch.makeDir("tmp/another");
    const auto [expected, subfolders] = folderEntriesAndSubfolders(os, root + kSeparator);

    // The subfolders must match the folder entries of the same listing, order included.
    EXPECT_EQ(subfolders, expected);
    // Files, hidden or not, and the system entry stay out; only the three folders remain.
    EXPECT_EQ(Names(subfolders.begin(), subfolders.end()), (Names{"folder", ".secret", "another"}));
}

TEST_F(EnumerateContract, WildcardSelectsNamesWhateverTheirCase)
{
    for (const char *name : {"a.txt", "B.TXT", ".dot.txt", "c.text", "txt", "d.txt.bak"})
        scratch.makeFile(std::string("tmp/") + name);
    // Only names ending in ".txt", in any case, match: "c.text", "txt" and "d.txt.bak" do not.
    EXPECT_EQ(namesOf(list(root, "*.txt")), (Names{"a.txt", "B.TXT", ".dot.txt"}));
}

}  // namespace
}  // namespace belmarin::test
