// The finder's walk, selection and counting, first on an in-memory tree where
// the entry order and each folder's contents are chosen, then on real folders.
#include "components/FindFile.h"
#include "platform/PosixOsServices.h"
#include "tests/support/FakeOsServices.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace belmarin {
namespace {

using test::FakeOsServices;
using Entry = FakeOsServices::Entry;
using Paths = std::vector<std::string>;

constexpr std::uint32_t kDir = faDirectory;
constexpr std::uint64_t kGiB = 1ULL << 30;

// root/ holds b.txt, sub1/, a.txt, sub2/ in that order; sub1/ holds deep/ and
// x; sub2/ holds y; deep/ holds z.
FakeOsServices smallTree()
{
    FakeOsServices os;
    os.folders["/r/"] = {{".", kDir}, {"..", kDir}, {"b.txt", faArchive, 10}, {"sub1", kDir},
                         {"a.txt", faArchive, 20}, {"sub2", kDir}};
    os.folders["/r/sub1/"] = {{".", kDir}, {"..", kDir}, {"deep", kDir}, {"x", faArchive, 1}};
    os.folders["/r/sub2/"] = {{"y", faArchive, 2}};
    os.folders["/r/sub1/deep/"] = {{"z", faArchive | faHidden, 4}};
    return os;
}

TEST(FindFile, DefaultsAfterConstruction)
{
    FakeOsServices os;
    TFindFile finder(os);
    EXPECT_FALSE(finder.Recurse());
    EXPECT_EQ(finder.Directory(), "");
    EXPECT_EQ(finder.Filter(), "*.*");
    EXPECT_EQ(finder.Attributes().mask(), 39U);
    EXPECT_EQ(finder.Files().Count(), 0U);
    EXPECT_FALSE(finder.BeforeExecute || finder.AfterExecute || finder.OnNewPath);
}

TEST(FindFile, TreeWalkIsBreadthFirstInFileSystemOrder)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    TAttrOptions attributes = finder.Attributes();
    attributes.include(TAttrOption::ffDirectory);
    finder.SetAttributes(attributes);
    finder.SetDirectory("/r");
    finder.SetRecurse(true);
    finder.Execute();

    EXPECT_EQ(finder.Files().toVector(),
              (Paths{"/r/b.txt", "/r/sub1", "/r/a.txt", "/r/sub2", "/r/sub1/deep", "/r/sub1/x", "/r/sub2/y",
                     "/r/sub1/deep/z"}));
    EXPECT_EQ(finder.DirCount(), 3);
    EXPECT_EQ(finder.FileCount(), 5);
    EXPECT_EQ(finder.TotalSize(), 37);
    EXPECT_EQ(os.maxOpenEnumerations, 1);
}

TEST(FindFile, FoldersAreWalkedButNotListedWithoutDirectoryOption)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    finder.SetDirectory("/r/");
    finder.SetRecurse(true);
    finder.Execute();
    EXPECT_EQ(finder.Files().toVector(), (Paths{"/r/b.txt", "/r/a.txt", "/r/sub1/x", "/r/sub2/y", "/r/sub1/deep/z"}));
    EXPECT_EQ(finder.DirCount(), 0);
    EXPECT_EQ(finder.FileCount(), 5);
}

TEST(FindFile, WithoutRecurseOnlyTheFolderItselfIsSearched)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    finder.SetDirectory("/r");
    finder.Execute();
    EXPECT_EQ(finder.Files().toVector(), (Paths{"/r/b.txt", "/r/a.txt"}));
    EXPECT_EQ(os.enumerated, (Paths{"/r/"}));
}

TEST(FindFile, OnlyAPlainFolderCountsAsFolder)
{
    FakeOsServices os;
    os.folders["/r/"] = {{"plain", kDir},
                         {"hidden", kDir | faHidden},
                         {"readonly", kDir | faReadOnly},
                         {"file", faArchive, 7}};
    TFindFile finder(os);
    finder.SetAttributes({TAttrOption::ffHidden, TAttrOption::ffDirectory});
    finder.SetDirectory("/r");
    finder.Execute();
    EXPECT_EQ(finder.Files().Count(), 4U);
    EXPECT_EQ(finder.DirCount(), 1);
    EXPECT_EQ(finder.FileCount(), 3);
    EXPECT_EQ(finder.TotalSize(), 7);
}

TEST(FindFile, ByteSumsDoNotWrapAt32Bits)
{
    FakeOsServices os;
    os.folders["/r/"] = {{"five", faArchive, 5 * kGiB}, {"three", faArchive, 3 * kGiB}, {"one", faArchive, 1}};
    TFindFile finder(os);
    finder.SetDirectory("/r");
    finder.Execute();
    EXPECT_EQ(finder.TotalSize(), static_cast<std::int64_t>(8 * kGiB + 1));
}

TEST(FindFile, EmptyDirectorySearchesNothingButCallsBothEvents)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    finder.SetDirectory("/r");
    finder.Execute();
    ASSERT_EQ(finder.Files().Count(), 2U);

    std::vector<std::string> calls;
    finder.BeforeExecute = [&](TFindFile &sender) {
        EXPECT_EQ(&sender, &finder);
        calls.emplace_back("before");
    };
    finder.AfterExecute = [&](TFindFile &) { calls.emplace_back("after"); };
    finder.OnNewPath = [&](TFindFile &, const std::string &, bool &) { calls.emplace_back("path"); };
    finder.SetDirectory("");
    finder.SetRecurse(true);
    os.enumerated.clear();
    finder.Execute();

    EXPECT_EQ(calls, (Paths{"before", "after"}));
    EXPECT_EQ(finder.Files().Count(), 0U);
    EXPECT_EQ(finder.FileCount() + finder.DirCount() + finder.TotalSize(), 0);
    EXPECT_TRUE(os.enumerated.empty());
}

TEST(FindFile, EventsComeInOrderWithNormalisedFolderPaths)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    Paths calls;
    finder.BeforeExecute = [&](TFindFile &) { calls.emplace_back("before"); };
    finder.AfterExecute = [&](TFindFile &) { calls.emplace_back("after"); };
    finder.OnNewPath = [&](TFindFile &, const std::string &path, bool &) { calls.push_back(path); };
    finder.SetDirectory("/r");
    finder.SetRecurse(true);
    finder.Execute();
    EXPECT_EQ(calls, (Paths{"before", "/r/", "/r/sub1/", "/r/sub2/", "/r/sub1/deep/", "after"}));
}

TEST(FindFile, AbortOnTheRootListsNothingAndStaysSet)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    int after = 0;
    finder.AfterExecute = [&](TFindFile &) { ++after; };
    finder.OnNewPath = [](TFindFile &, const std::string &, bool &abort) { abort = true; };
    finder.SetDirectory("/r");
    finder.SetRecurse(true);
    finder.Execute();
    EXPECT_EQ(finder.Files().Count(), 0U);
    EXPECT_EQ(after, 1);

    // The flag belongs to the finder: a later run without a handler still stops.
    finder.OnNewPath = nullptr;
    finder.Execute();
    EXPECT_EQ(finder.Files().Count(), 0U);
    EXPECT_EQ(after, 2);

    // A handler can clear it again.
    finder.OnNewPath = [](TFindFile &, const std::string &, bool &abort) { abort = false; };
    finder.Execute();
    EXPECT_EQ(finder.Files().Count(), 5U);
}

TEST(FindFile, AbortInASubfolderEndsTheWalkThere)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    finder.OnNewPath = [](TFindFile &, const std::string &path, bool &abort) { abort = path == "/r/sub1/"; };
    finder.SetDirectory("/r");
    finder.SetRecurse(true);
    finder.Execute();
    EXPECT_EQ(finder.Files().toVector(), (Paths{"/r/b.txt", "/r/a.txt"}));
}

TEST(FindFile, SelectionIsKeptPerFinder)
{
    // A finder run from another finder's event must not change which entries
    // the outer one lists.
    FakeOsServices os = smallTree();
    TFindFile outer(os);
    TFindFile inner(os);
    outer.SetAttributes({TAttrOption::ffHidden, TAttrOption::ffDirectory});
    outer.SetDirectory("/r");
    outer.SetRecurse(true);
    inner.SetDirectory("/r/sub2");
    outer.OnNewPath = [&](TFindFile &, const std::string &, bool &) { inner.Execute(); };
    outer.Execute();
    EXPECT_EQ(outer.DirCount(), 3);
    EXPECT_EQ(outer.Files().Count(), 8U);
    EXPECT_EQ(inner.Files().toVector(), (Paths{"/r/sub2/y"}));
}

TEST(FindFile, SettingFilesCopiesTheList)
{
    FakeOsServices os;
    TFindFile finder(os);
    TStringList given;
    given.Add("one");
    given.Add("two");
    finder.SetFiles(given);
    given.Add("three");
    EXPECT_EQ(finder.Files().toVector(), (Paths{"one", "two"}));
    EXPECT_NE(&finder.Files(), &given);
}

TEST(FindFile, WideTreeWalksEveryFolderOnce)
{
    constexpr int kFolders = 20000;
    FakeOsServices os;
    auto &root = os.folders["/r/"];
    for (int i = 0; i < kFolders; ++i) {
        root.push_back({"d" + std::to_string(i), kDir});
        os.folders["/r/d" + std::to_string(i) + "/"] = {{"f", faArchive, 1}};
    }
    TFindFile finder(os);
    finder.SetDirectory("/r");
    finder.SetRecurse(true);
    finder.Execute();
    EXPECT_EQ(finder.FileCount(), kFolders);
    EXPECT_EQ(finder.Files().Get(0), "/r/d0/f");
    EXPECT_EQ(finder.Files().Get(kFolders - 1), "/r/d" + std::to_string(kFolders - 1) + "/f");
    EXPECT_EQ(os.enumerated.size(), static_cast<std::size_t>(kFolders + 1));
}

// The same rules on real folders, through the real services.
class FindFileOnDisk : public testing::Test {
protected:
    test::ScratchDir scratch;
};

TEST_F(FindFileOnDisk, TrailingSeparatorMakesNoDifference)
{
    scratch.makeFile("a", 3);
    scratch.makeFile("sub/b", 4);
    test::ScopedTmpdir tmpdir(scratch.path());
    PosixOsServices os;
    TFindFile finder(os);
    finder.SetRecurse(true);
    finder.SetDirectory(scratch.path());
    finder.Execute();
    const Paths without = finder.Files().toVector();
    finder.SetDirectory(scratch.path() + "/");
    finder.Execute();
    EXPECT_EQ(finder.Files().toVector(), without);
    EXPECT_EQ(without, (Paths{scratch / "a", scratch / "sub/b"}));
    EXPECT_EQ(finder.TotalSize(), 7);
}

TEST_F(FindFileOnDisk, MissingFolderGivesEmptyResult)
{
    test::ScopedTmpdir tmpdir(scratch.path());
    PosixOsServices os;
    TFindFile finder(os);
    finder.SetRecurse(true);
    finder.SetDirectory(scratch / "missing");
    finder.Execute();
    EXPECT_EQ(finder.Files().Count(), 0U);
}

TEST_F(FindFileOnDisk, SelectionByAttributes)
{
    scratch.makeFile("plain", 1);
    scratch.makeFile(".hidden", 2);
    const std::string readOnly = scratch.makeFile("readonly", 4);
    ::chmod(readOnly.c_str(), 0444);
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    const std::string hiddenDir = scratch.makeDir(".hiddendir");
    scratch.makeFile(".hiddendir/inside", 8);
    const std::string lockedDir = scratch.makeDir("lockeddir");
    ::chmod(lockedDir.c_str(), 0555);
    scratch.makeDir("plaindir");

    struct Case {
        const char *label;
        TAttrOptions attributes;
        Paths expected;
        std::int64_t dirs;
    };
    using enum TAttrOption;
    const std::vector<Case> cases = {
        {"nothing selected", {}, {"plain", "readonly", ".hiddendir/inside"}, 0},
        {"read-only and archive make no difference", {ffReadOnly, ffArchive}, {"plain", "readonly", ".hiddendir/inside"}, 0},
        {"hidden", {ffHidden}, {"plain", ".hidden", "readonly", ".hiddendir/inside"}, 0},
        {"system", {ffSystem}, {"plain", "readonly", "fifo", ".hiddendir/inside"}, 0},
        {"hidden folders need hidden too", {ffDirectory}, {"plain", "readonly", "lockeddir", "plaindir", ".hiddendir/inside"}, 1},
        {"everything", {ffHidden, ffSystem, ffDirectory},
         {"plain", ".hidden", "readonly", "fifo", ".hiddendir", "lockeddir", "plaindir", ".hiddendir/inside"}, 1},
    };

    test::ScopedTmpdir tmpdir(scratch.path());
    PosixOsServices os;
    TFindFile finder(os);
    finder.SetRecurse(true);
    finder.SetDirectory(scratch.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        finder.SetAttributes(c.attributes);
        finder.Execute();
        // Within a folder the order is the file system's: compare as sets.
        Paths got = finder.Files().toVector();
        Paths expected;
        for (const std::string &relative : c.expected)
            expected.push_back(scratch / relative);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(finder.DirCount(), c.dirs);  // only "plaindir" is a plain folder
        EXPECT_EQ(finder.FileCount(), static_cast<std::int64_t>(expected.size()) - c.dirs);
    }
}

}  // namespace
}  // namespace belmarin
