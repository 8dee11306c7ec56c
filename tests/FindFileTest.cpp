// The finder's walk, selection and counting, first on an in-memory tree where
// the entry order and each folder's contents are chosen, then on real folders.
#include "components/FindFile.h"
#include "platform/linux/DirHandle.h"
#include "platform/linux/LinuxOsServices.h"
#include "platform/linux/UniqueFd.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/FakeOsServices.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace belmarin {
namespace {

using test::FakeOsServices;
using Entry = FakeOsServices::Entry;
using Paths = std::vector<std::string>;

// Folder attribute bit of the fake entries; entries built with only this bit are plain folders,
// the only kind the finder counts as folders.
constexpr std::uint32_t kDir = faDirectory;
// Used to build sizes past 32 bits: 5 * kGiB alone is more than a 32-bit unsigned count can hold.
constexpr std::uint64_t kGiB = 1ULL << 30;

// root/ holds b.txt, sub1/, a.txt, sub2/ in that order; sub1/ holds deep/ and
// x; sub2/ holds y; deep/ holds z.
FakeOsServices smallTree()
{
    // Folder keys end in a separator because the finder looks folders up by their normalised path;
    // file sizes 10 + 20 + 1 + 2 + 4 give the 37 bytes the walk tests expect.
    FakeOsServices os;
    os.folders["/r/"] = {{"b.txt", faArchive, 10}, {"sub1", kDir}, {"a.txt", faArchive, 20}, {"sub2", kDir}};
    os.folders["/r/sub1/"] = {{"deep", kDir}, {"x", faArchive, 1}};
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
    // The default selection is compared as one raw mask, so any change to the default options
    // shows up here as a different number.
    EXPECT_EQ(finder.Attributes().mask(), 39U);
    EXPECT_EQ(finder.Files().Count(), 0U);
    EXPECT_FALSE(finder.BeforeExecute || finder.AfterExecute || finder.OnNewPath || finder.BeforeEachFolder);
}

// The walk is breadth first: root's entries in their given order, then sub1's, sub2's and finally
// deep's, each folder's entries in the order the services give them.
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
    // Three folders are listed (sub1, sub2, deep) and five files, whose sizes sum to 10 + 20 + 1 +
    // 2 + 4 = 37.
    EXPECT_EQ(finder.DirCount(), 3);
    EXPECT_EQ(finder.FileCount(), 5);
    EXPECT_EQ(finder.TotalSize(), 37);
    // At most one folder enumeration is open at any moment: the walk finishes reading a folder
    // before it reads the next.
    EXPECT_EQ(os.maxOpenEnumerations, 1);
}

// Subfolders are still entered to reach their files, but without the directory option they are
// neither listed nor counted, so DirCount stays 0.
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
    // Without recursion only "/r/" is read; the missing separator of "/r" is added before the
    // lookup.
    EXPECT_EQ(os.enumerated, (Paths{"/r/"}));
}

// With hidden and directory selected all four entries are listed, but only "plain" counts as a
// folder: the hidden and read-only folders count as files, giving 3 files and 1 folder, and their
// size of 0 leaves the total at 7.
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

// 5 GiB + 3 GiB + 1 byte must come back exactly as 8 GiB + 1, so the running total cannot be a
// 32-bit value.
TEST(FindFile, ByteSumsDoNotWrapAt32Bits)
{
    FakeOsServices os;
    os.folders["/r/"] = {{"five", faArchive, 5 * kGiB}, {"three", faArchive, 3 * kGiB}, {"one", faArchive, 1}};
    TFindFile finder(os);
    finder.SetDirectory("/r");
    finder.Execute();
    EXPECT_EQ(finder.TotalSize(), static_cast<std::int64_t>(8 * kGiB + 1));
}

// A first run fills the list so the second one shows that results are cleared even when nothing is
// searched.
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

    // With no directory both run events still fire, OnNewPath never does, and no folder is read.
    EXPECT_EQ(calls, (Paths{"before", "after"}));
    EXPECT_EQ(finder.Files().Count(), 0U);
    EXPECT_EQ(finder.FileCount() + finder.DirCount() + finder.TotalSize(), 0);
    EXPECT_TRUE(os.enumerated.empty());
}

// BeforeEachFolder fires before each folder's OnNewPath and sees the count so far: 0 before root,
// 2 after root's b.txt and a.txt, 3 after sub1's x, 4 after sub2's y.
TEST(FindFile, EventsComeInOrderWithNormalisedFolderPaths)
{
    FakeOsServices os = smallTree();
    TFindFile finder(os);
    Paths calls;
    finder.BeforeExecute = [&](TFindFile &) { calls.emplace_back("before"); };
    finder.AfterExecute = [&](TFindFile &) { calls.emplace_back("after"); };
    finder.OnNewPath = [&](TFindFile &, const std::string &path, bool &) { calls.push_back(path); };
    // Every file of the folders before is listed by then.
    finder.BeforeEachFolder = [&](TFindFile &sender) {
        calls.push_back(std::to_string(sender.Files().Count()) + " listed");
    };
    finder.SetDirectory("/r");
    finder.SetRecurse(true);
    finder.Execute();
    EXPECT_EQ(calls, (Paths{"before", "0 listed", "/r/", "2 listed", "/r/sub1/", "3 listed", "/r/sub2/", "4 listed",
                            "/r/sub1/deep/", "after"}));
}

// Aborting on the first folder leaves the list empty, yet AfterExecute still runs.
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
    // No handler runs now, so the abort flag left set by the last run still stops the walk at
    // once.
    finder.Execute();
    EXPECT_EQ(finder.Files().Count(), 0U);
    EXPECT_EQ(after, 2);

    // A handler can clear it again.
    finder.OnNewPath = [](TFindFile &, const std::string &, bool &abort) { abort = false; };
    finder.Execute();
    // Clearing the flag lets the whole tree through: the five files of smallTree.
    EXPECT_EQ(finder.Files().Count(), 5U);
}

// The abort on sub1 stops the walk before sub1's files are read and before sub2 is reached, so
// only root's two files remain.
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

// Both finders share one services object; the outer one runs with hidden and directory selected
// while the inner one keeps the default selection.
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
    // Each path event reruns the inner finder, yet the outer still sees its own 5 files plus 3
    // folders and the inner only y, since its default selection hides nothing there.
    EXPECT_EQ(outer.DirCount(), 3);
    EXPECT_EQ(outer.Files().Count(), 8U);
    EXPECT_EQ(inner.Files().toVector(), (Paths{"/r/sub2/y"}));
}

// Adding to `given` after SetFiles must not reach the finder, which keeps its own list.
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
}

// Twenty thousand sibling folders check that the walk keeps its pending folders without deep
// recursion and reads each of them exactly once.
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
    // Every subfolder is read once, plus the root itself: kFolders + 1 enumerations.
    EXPECT_EQ(os.enumerated.size(), static_cast<std::size_t>(kFolders + 1));
}

// The same rules on real folders, through the real services.
class FindFileOnDisk : public testing::Test {
protected:
    // Each test gets a fresh folder on disk, removed when the fixture goes away.
    test::ScratchDir scratch;
};

// The temporary folder is pointed at the scratch folder while the finder walks it through the real
// services.
TEST_F(FindFileOnDisk, TrailingSeparatorMakesNoDifference)
{
    scratch.makeFile("a", 3);
    scratch.makeFile("sub/b", 4);
    test::ScopedTmpdir tmpdir(scratch.path());
    LinuxOsServices os;
    TFindFile finder(os);
    finder.SetRecurse(true);
    finder.SetDirectory(scratch.path());
    finder.Execute();
    const Paths without = finder.Files().toVector();
    finder.SetDirectory(scratch.path() + "/");
    finder.Execute();
    EXPECT_EQ(finder.Files().toVector(), without);
    EXPECT_EQ(without, (Paths{scratch / "a", scratch / "sub/b"}));
    // The two files hold 3 + 4 = 7 bytes.
    EXPECT_EQ(finder.TotalSize(), 7);
}

// A folder that does not exist is no error: the run simply lists nothing.
TEST_F(FindFileOnDisk, MissingFolderGivesEmptyResult)
{
    test::ScopedTmpdir tmpdir(scratch.path());
    LinuxOsServices os;
    TFindFile finder(os);
    finder.SetRecurse(true);
    finder.SetDirectory(scratch / "missing");
    finder.Execute();
    EXPECT_EQ(finder.Files().Count(), 0U);
}

// The entries cover each attribute the selection can test: a dot name, no write bit, a FIFO, a
// hidden folder with a file inside, a folder without its write bit and a plain folder.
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
    // The dot files need hidden, the FIFO needs system and folders need directory; a dot folder
    // needs both hidden and directory, but .hiddendir/inside is listed in every case because the
    // walk still enters the hidden folder.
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
    LinuxOsServices os;
    TFindFile finder(os);
    finder.SetRecurse(true);
    finder.SetDirectory(scratch.path());
    // One finder serves every case; each Execute starts from an empty list, so nothing carries
    // over between cases.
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
        // Folders are counted apart from files, so the files are all expected entries minus the
        // one plain folder.
        EXPECT_EQ(finder.FileCount(), static_cast<std::int64_t>(expected.size()) - c.dirs);
    }
}

// Deep trees on disk below the temporary folder, with names as long as a
// folder's name may be: far past the longest path one call may take.
class DeepTree : public test::TempFolderTest {
protected:
    // 255 bytes is the longest single name Linux file systems commonly allow.
    const std::string longName = std::string(255, 'n');

    // Makes `depth` folders named longName, each in the one before, below
    // `top` (relative to the temporary folder), with a file `leaf` of
    // `leafSize` bytes in the deepest; no path longer than one name is used.
    void makeChain(const std::string &top, int depth, const char *leaf, std::size_t leafSize)
    {
        // Every folder is made and opened relative to the one before, so no call ever sees a path
        // longer than one name; the loop stops early if an open fails and the assertion below then
        // reports it.
        UniqueFd folder(::open(in(top).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int level = 0; level < depth && folder; ++level) {
            ASSERT_EQ(::mkdirat(folder.get(), longName.c_str(), 0700), 0);
            folder.reset(::openat(folder.get(), longName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        ASSERT_TRUE(folder);
        const UniqueFd file(::openat(folder.get(), leaf, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(file);
        ASSERT_EQ(::ftruncate(file.get(), static_cast<off_t>(leafSize)), 0);
        // Recorded so TearDown can remove the chain, which the scratch folder cannot do by path.
        chains_.push_back(top);
    }

    // The path of the folder `levels` deep in the chain below `top`.
    std::string chainPath(const std::string &top, int levels) const
    {
        // The string is only compared against the finder's output and never opened: 300 levels of
        // 256 bytes each make well over the longest path one call takes.
        std::string path = in(top);
        for (int level = 0; level < levels; ++level)
            path += "/" + longName;
        return path;
    }

    void TearDown() override
    {
        // The scratch folder's own clean-up goes by paths, too long here.
        for (const std::string &top : chains_)
            removeChain(in(top));
    }

private:
    // Empties and removes the deepest folder until none is left.
    void removeChain(const std::string &top) const
    {
        // Each pass goes down from the top one level at a time, keeping the parent, to the deepest
        // folder left, empties it and removes it; a chain of n folders thus takes n passes.
        for (;;) {
            UniqueFd parent(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            UniqueFd folder(::openat(parent.get(), longName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!folder)
                return;
            while (UniqueFd child{::openat(folder.get(), longName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) {
                parent = std::move(folder);
                folder = std::move(child);
            }
            // A second descriptor of the same folder is handed to readFolder for reading, while
            // folder.get() stays in use for the unlinkat calls.
            DirHandle dir = readFolder(UniqueFd(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
            while (const dirent *entry = ::readdir(dir.get()))
                ::unlinkat(folder.get(), entry->d_name, 0);
            // If the deepest folder cannot be removed, the loop ends here instead of finding it
            // again forever.
            if (::unlinkat(parent.get(), longName.c_str(), AT_REMOVEDIR) != 0)
                return;
        }
    }

    // Top folders of every chain made, relative to the temporary folder.
    std::vector<std::string> chains_;
};

// One recursive run listing files and folders.
void listEverything(TFindFile &finder, const std::string &folder)
{
    // The default selection plus folders, so the run lists every folder as well as every file.
    TAttrOptions attributes = kDefaultAttributes;
    attributes.include(TAttrOption::ffDirectory);
    finder.SetAttributes(attributes);
    finder.SetDirectory(folder);
    finder.SetRecurse(true);
    finder.Execute();
}

// A single chain makes breadth first the same as depth order: top, each level and then the leaf.
TEST_F(DeepTree, ChainOfLongNamesGivesEveryPathWithOneSeparator)
{
    constexpr int kDepth = 300;
    scratch.makeDir("tmp/top");
    makeChain("top", kDepth, "leaf", 7);

    TFindFile finder(os);
    listEverything(finder, root);

    Paths expected{in("top")};
    for (int level = 1; level <= kDepth; ++level)
        expected.push_back(chainPath("top", level));
    expected.push_back(chainPath("top", kDepth) + "/leaf");
    EXPECT_EQ(finder.Files().toVector(), expected);
    // Folders listed are top plus the 300 chain levels; folders walked add the temporary folder
    // itself, giving 302.
    EXPECT_EQ(finder.DirCount(), kDepth + 1);
    EXPECT_EQ(finder.FileCount(), 1);
    EXPECT_EQ(finder.TotalSize(), 7);
    EXPECT_EQ(finder.FoldersWalked(), kDepth + 2);
}

// Chain c holds a leaf of c bytes, so the total is 0 + 1 + ... + 69 = 70 * 69 / 2 = 2415.
TEST_F(DeepTree, MoreDeepFoldersAtOneLevelThanAreHeldOpen)
{
    // Seventy chains side by side: the walk cannot hold a folder of each open,
    // and reaches those it does not hold from the top, past the path limit.
    constexpr int kChains = 70;
    constexpr int kDepth = 17;
    for (int chain = 0; chain < kChains; ++chain) {
        const std::string top = "c" + std::to_string(chain);
        scratch.makeDir("tmp/" + top);
        makeChain(top, kDepth, "leaf", static_cast<std::size_t>(chain));
    }

    TFindFile finder(os);
    finder.SetDirectory(root);
    finder.SetRecurse(true);
    finder.Execute();

    Paths expected;
    for (int chain = 0; chain < kChains; ++chain)
        expected.push_back(chainPath("c" + std::to_string(chain), kDepth) + "/leaf");
    Paths got = finder.Files().toVector();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(finder.TotalSize(), kChains * (kChains - 1) / 2);
}

// Real services that swap a folder for a link to a folder outside, with the
// same names inside, once the folder `swapAfter` has been read for its
// subfolders: the walk has then taken note of the folder to be swapped.
class SwappingServices : public LinuxOsServices {
public:
    SwappingServices(std::string swapAfter, std::string target, std::string outside)
        : swapAfter_(std::move(swapAfter)), target_(std::move(target)), outside_(std::move(outside))
    {
    }

    // The real listing is taken first and returned unchanged, so the walk has already noted the
    // folder's names when the swap happens on disk.
    FolderListing enumerateFolderSubfolders(const FolderTable &folders, FolderId folder,
                                            const NameSink &sink) override
    {
        const FolderListing listing = LinuxOsServices::enumerateFolderSubfolders(folders, folder, sink);
        // The swap happens once only; swapped is true only when both the rename and the new link
        // succeed, which the test asserts.
        if (!swapped && folders.pathOf(folder) == swapAfter_) {
            swapped = ::rename(target_.c_str(), (target_ + ".moved").c_str()) == 0 &&
                      ::symlink(outside_.c_str(), target_.c_str()) == 0;
        }
        return listing;
    }

    bool swapped = false;

private:
    std::string swapAfter_;
    std::string target_;
    std::string outside_;
};

// The outside folder holds files of 1000 bytes, so any byte count above the expected one shows the
// link was followed.
TEST_F(DeepTree, FolderSwappedForALinkDuringTheWalkIsNotFollowed)
{
    struct Case {
        const char *label;
        const char *swapAfter;  // below the temporary folder, "" for itself
        const char *swapped;
        Paths expected;  // below the temporary folder
        std::int64_t bytes;
    };
    // The names of a folder are read once, before the swap: the link is
    // listed under the folder's name, and the moved folder not at all.
    const std::vector<Case> cases = {
        {"before the folder is opened", "", "a", {"a"}, 0},
        {"in a folder below", "a/", "a/b", {"a", "a/b"}, 0},
        // Swapped once open: "a/b" is reached from the folder opened, now
        // "a.moved", and listed where it was found.
        {"after the folder was opened", "a/", "a", {"a", "a/b", "a/b/inside"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        scratch.makeFile("tmp/a/b/inside", 1);
        scratch.makeFile("outside/b/secret", 1000);
        scratch.makeFile("outside/secret", 1000);
        // swapAfter is matched against the folder's normalised path with its trailing separator:
        // root + "/" for the temporary folder itself, root + "/a/" for a.
        SwappingServices services(root + "/" + c.swapAfter, in(c.swapped), outside);
        TFindFile finder(services);
        listEverything(finder, root);
        ASSERT_TRUE(services.swapped);

        Paths expected;
        for (const std::string &relative : c.expected)
            expected.push_back(in(relative));
        Paths got = finder.Files().toVector();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(finder.TotalSize(), c.bytes);
        // remove_all deletes a link without following it, so the outside folder stays and is
        // reused by the next case.
        std::filesystem::remove_all(in("a"));
        std::filesystem::remove_all(in("a.moved"));
    }
}

// Runs `work` in a child process and gives back what it returned.
std::string outputOfChild(const std::function<std::string()> &work)
{
    // The child writes its result into the pipe and leaves with _exit, so it never returns into
    // the test framework; the parent closes its own write end so its reads end once the child has
    // exited.
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const std::string output = work();
        [[maybe_unused]] const ssize_t written = ::write(pipe[1], output.data(), output.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return output;
}

using MountedEntries = test::TempFolderTest;

TEST_F(MountedEntries, MountPointIsListedButNeitherCountedNorEntered)
{
    scratch.makeFile("tmp/plain", 5);
    scratch.makeFile("tmp/file-mount", 3);
    scratch.makeDir("tmp/folder-mount");
    const std::string big = scratch.makeFile("outside/big", 1000);
    scratch.makeFile("outside/folder/inside", 1000);

    // The mounts live in a private mount namespace of a child process.
    const std::string output = outputOfChild([&]() -> std::string {
        // The mount changes are made private first so the bind mounts stay inside the child's
        // namespace; any failure, as without privileges, turns into a skip.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(big.c_str(), in("file-mount").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount((outside + "/folder").c_str(), in("folder-mount").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip";
        LinuxOsServices services;
        TFindFile finder(services);
        listEverything(finder, root);
        Paths files = finder.Files().toVector();
        std::sort(files.begin(), files.end());
        std::string listed;
        for (const std::string &file : files)
            listed += file.substr(root.size()) + " ";
        return listed + std::to_string(finder.TotalSize());
    });
    if (output == "skip")
        GTEST_SKIP() << "no private mount namespace with bind mounts here (needs root)";
    // Both mount points are listed but add no bytes: only plain's 5 count, and the 1000-byte files
    // behind the mounts are neither counted nor entered.
    EXPECT_EQ(output, "/file-mount /folder-mount /plain 5");
}

}  // namespace
}  // namespace belmarin
