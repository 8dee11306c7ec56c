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
    EXPECT_EQ(namesOf(listing), (Names{"plain.txt", "hidden.txt", "locked.bin", "system.dat", "folder",
                                       "secret", "临时文件.txt"}));
    for (const auto &[name, entry] : listing)
        EXPECT_EQ(entry.first, attributesOf(scratch / ("tmp/" + name))) << name;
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
    EXPECT_EQ(namesOf(listing), (Names{"deep.txt"}));
    EXPECT_EQ(listing.at("deep.txt").first & kLowBits, std::uint32_t{faArchive});
    EXPECT_EQ(listing.at("deep.txt").second, 6U);
}

// Gives `path` an access list that lets nobody in (`locked`), or takes
// that list away again so that it inherits its folder's.
bool lockOut(const std::string &path, bool locked)
{
    ACL empty{};
    if (!::InitializeAcl(&empty, sizeof empty, ACL_REVISION))
        return false;
    std::wstring wide = toWide(path);
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION | (locked ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, which, nullptr, nullptr, locked ? &empty : nullptr,
                                   nullptr) == ERROR_SUCCESS;
}

// A folder the user may not list is reported as unreadable, its own, below
// the temporary folder and elsewhere, not listed as empty.
TEST_F(Enumerate, FolderTheUserMayNotReadIsReported)
{
    const std::string below = scratch.makeDir("tmp/locked");
    scratch.makeFile("tmp/locked/inside.txt", 1);
    const std::string elsewhere = scratch.makeDir("outside/locked");
    for (const std::string &folder : {below, elsewhere})
        ASSERT_TRUE(lockOut(folder, true)) << folder;
    WIN32_FIND_DATAW data{};
    const UniqueFindHandle readable(::FindFirstFileW(withLongPathPrefix(toWide(below + "\\*")).c_str(), &data));
    if (readable) {
        for (const std::string &folder : {below, elsewhere})
            lockOut(folder, false);
        GTEST_SKIP() << "this system lets the account read a folder whatever its access list says (Wine does)";
    }
    for (const std::string &folder : {below, elsewhere}) {
        FolderListing outcome{};
        EXPECT_EQ(namesOf(listFolder(os, folder + "\\", "*.*", kAllAttributes, &outcome)), Names{}) << folder;
        EXPECT_EQ(outcome, FolderListing::unreadable) << folder;
        outcome = enumeratePathSubfolders(os, folder + "\\", [&](std::string_view name) { ADD_FAILURE() << name; });
        EXPECT_EQ(outcome, FolderListing::unreadable) << folder;
        EXPECT_TRUE(lockOut(folder, false)) << folder;
    }
    // A folder read whole says so.
    FolderListing outcome{};
    EXPECT_EQ(namesOf(listFolder(os, below + "\\", "*.*", kAllAttributes, &outcome)), (Names{"inside.txt"}));
    EXPECT_EQ(outcome, FolderListing::read);
}

// A folder that is not there is no unreadable folder.
TEST_F(Enumerate, MissingFolderIsNotUnreadable)
{
    for (const std::string &folder : {in("missing\\"), scratch / "outside\\missing\\"}) {
        FolderListing outcome{};
        EXPECT_EQ(namesOf(listFolder(os, folder, "*.*", kAllAttributes, &outcome)), Names{}) << folder;
        EXPECT_EQ(outcome, FolderListing::read) << folder;
    }
}

}  // namespace
}  // namespace belmarin::test
