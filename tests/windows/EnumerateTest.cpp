// Folder enumeration on Windows's own ground: the whole attribute word as
// Windows gives it, and paths past MAX_PATH. What every system shares is in
// tests/contract/EnumerateContract.cpp.
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"
#include "tests/support/EnumerateListing.h"

namespace belmarin::test {
namespace {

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

// The low bits every system gives are in tests/contract/EnumerateContract.cpp;
// here the whole word, as Windows sets it.
TEST_F(Enumerate, EachEntryHasTheAttributeWordWindowsGives)
{
    makeEveryKind();
    const Listing listing = list(root);
    EXPECT_EQ(namesOf(listing), (Names{".", "..", "plain.txt", "hidden.txt", "locked.bin", "system.dat", "folder",
                                       "secret", "临时文件.txt"}));
    for (const auto &[name, entry] : listing) {
        if (name != "." && name != "..") {
            EXPECT_EQ(entry.first, attributesOf(scratch / ("tmp/" + name))) << name;
        }
    }
    EXPECT_EQ(listing.at("system.dat").first & kLowBits, std::uint32_t{faArchive | faSystem});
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
