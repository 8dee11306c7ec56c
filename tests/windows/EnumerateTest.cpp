// Folder enumeration on real folders on Windows: the attribute word as
// Windows gives it, which entries a mask keeps out, which folders can be read
// from here, and paths past MAX_PATH.
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"
#include "tests/support/EnumerateListing.h"

#include <utility>
#include <vector>

namespace belmarin::test {
namespace {


constexpr std::uint64_t kGiB = 1ULL << 30;
// The bits the mask rule and the finder look at.
constexpr std::uint32_t kLowBits = 63;

class Enumerate : public TempFolderTest {
protected:
    Listing list(const std::string &folder, std::string_view wildcard = "*.*", std::uint32_t mask = kAllAttributes)
    {
        return listFolder(os, folder, wildcard, mask);
    }

    // One entry of every kind Windows has, attributes set as Windows sets them.
    void makeEveryKind()
    {
        scratch.makeFile("tmp/plain.txt", 5);
        ASSERT_TRUE(setAttributes(scratch.makeFile("tmp/hidden.txt", 3), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        ASSERT_TRUE(setAttributes(scratch.makeFile("tmp/locked.bin", 7), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
        ASSERT_TRUE(setAttributes(scratch.makeFile("tmp/system.dat", 4), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
        scratch.makeDir("tmp/folder");
        ASSERT_TRUE(setAttributes(scratch.makeDir("tmp/secret"), FILE_ATTRIBUTE_HIDDEN));
        scratch.makeFile("tmp/临时文件.txt", 2);
    }
};

TEST_F(Enumerate, EachEntryHasTheAttributeWordWindowsGivesAndItsSize)
{
    makeEveryKind();
    const Listing listing = list(root);
    const std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> expected = {
        {".", {faDirectory, 0}},
        {"..", {faDirectory, 0}},
        {"plain.txt", {faArchive, 5}},
        {"hidden.txt", {faArchive | faHidden, 3}},
        {"locked.bin", {faArchive | faReadOnly, 7}},
        {"system.dat", {faArchive | faSystem, 4}},
        {"folder", {faDirectory, 0}},
        {"secret", {faDirectory | faHidden, 0}},
        {"临时文件.txt", {faArchive, 2}},
    };
    Listing lowBits;
    for (const auto &[name, entry] : listing) {
        lowBits[name] = {entry.first & kLowBits, entry.second};
        if (name != "." && name != "..") {
            EXPECT_EQ(entry.first, attributesOf(scratch / ("tmp/" + name))) << name;
        }
    }
    EXPECT_EQ(lowBits, expected);
}

TEST_F(Enumerate, MaskKeepsOutOnlyHiddenSystemAndFolderEntriesItDoesNotHold)
{
    makeEveryKind();
    const Names always = {"plain.txt", "locked.bin", "临时文件.txt"};
    const struct {
        std::uint32_t mask;
        Names extra;
    } cases[] = {
        {0, {}},
        {faReadOnly | faArchive, {}},
        {faHidden, {"hidden.txt"}},
        {faSystem, {"system.dat"}},
        {faDirectory, {".", "..", "folder"}},
        {faHidden | faDirectory, {".", "..", "folder", "hidden.txt", "secret"}},
        {faReadOnly | faHidden | faSystem | faArchive, {"hidden.txt", "system.dat"}},
        {kAllAttributes, {".", "..", "folder", "hidden.txt", "secret", "system.dat"}},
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
    {
        const UniqueHandle file(::CreateFileW(withLongPathPrefix(toWide(big)).c_str(), GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD returned = 0;
        // Sparse where the file system can, so that no disk space is taken.
        ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(5 * kGiB);
        ASSERT_TRUE(::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.get()));
    }
    EXPECT_EQ(list(root).at("sparse.img").second, 5 * kGiB);
}

TEST_F(Enumerate, FolderWithOrWithoutTrailingSeparatorGivesTheSameEntries)
{
    scratch.makeFile("tmp/sub/a.txt", 1);
    scratch.makeDir("tmp/sub/inner");
    for (const std::string &folder : {root, root + "\\", in("sub"), in("sub\\")}) {
        const Listing listing = list(folder);
        EXPECT_FALSE(listing.empty()) << folder;
        EXPECT_EQ(listing, list(folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder + "\\"))
            << folder;
    }
    EXPECT_EQ(namesOf(list(in("sub\\"))), (Names{".", "..", "a.txt", "inner"}));
}

TEST_F(Enumerate, FolderThatCannotBeReadFromHereYieldsNothing)
{
    scratch.makeFile("tmp/plain.txt", 1);
    scratch.makeFile("tmp/folder/inner.txt", 1);
    scratch.makeFile("outside/far.txt", 1);
    // Below the temporary folder no ".." climbs out and no "/" or stream name slips by.
    for (const std::string &folder : {in("missing\\"), in("plain.txt\\"), in("folder\\..\\"),
                                      in("folder\\..\\..\\outside\\"), root + "\\folder/", in("folder:stream\\")}) {
        EXPECT_TRUE(list(folder).empty()) << folder;
        int subfolders = 0;
        os.enumerateSubfolders(folder, [&](std::string_view) { ++subfolders; });
        EXPECT_EQ(subfolders, 0) << folder;
    }
}

TEST_F(Enumerate, FolderElsewhereIsReadAsItStands)
{
    scratch.makeFile("outside/far.txt", 1);
    EXPECT_EQ(namesOf(list(outside + "\\")), (Names{".", "..", "far.txt"}));
}

TEST_F(Enumerate, SubfoldersAreTheFolderEntriesInTheSameOrder)
{
    makeEveryKind();
    scratch.makeDir("tmp/another");
    const auto [expected, subfolders] = folderEntriesAndSubfolders(os, root + "\\");

    EXPECT_EQ(subfolders, expected);
    EXPECT_EQ(Names(subfolders.begin(), subfolders.end()), (Names{".", "..", "folder", "secret", "another"}));
}

TEST_F(Enumerate, WildcardSelectsNamesWhateverTheirCase)
{
    for (const char *name : {"a.txt", "B.TXT", "c.text", "txt", "d.txt.bak"})
        scratch.makeFile(std::string("tmp/") + name);
    EXPECT_EQ(namesOf(list(root, "*.txt")), (Names{"a.txt", "B.TXT"}));
}

TEST_F(Enumerate, FolderPastMaxPathIsListed)
{
    std::string relative;
    for (int level = 0; level < 6; ++level)
        relative += std::string(50, static_cast<char>('a' + level)) + "/";
    const std::string file = scratch.makeFile("tmp/" + relative + "deep.txt", 6);
    ASSERT_GT(file.size(), static_cast<std::size_t>(MAX_PATH));
    const std::string folder = file.substr(0, file.rfind('\\') + 1);
    const Listing listing = list(folder);
    EXPECT_EQ(namesOf(listing), (Names{".", "..", "deep.txt"}));
    EXPECT_EQ(listing.at("deep.txt").first & kLowBits, std::uint32_t{faArchive});
    EXPECT_EQ(listing.at("deep.txt").second, 6U);
}

}  // namespace
}  // namespace belmarin::test
