// Deleting files, resetting attributes and removing folders on Windows, on
// real entries below a private temporary folder: read-only files, files held
// open by the test, the delete rules, junctions, paths past MAX_PATH, and
// nothing outside the folder.
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

#include <functional>
#include <optional>

namespace belmarin::test {
namespace {

using Maker = std::function<void(const std::string &relative)>;

class Delete : public TempFolderTest {
protected:
    Maker file(std::uint64_t size, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE)
    {
        return [this, size, attributes](const std::string &relative) {
            ASSERT_TRUE(setAttributes(scratch.makeFile("tmp/" + relative, size), attributes));
        };
    }
    Maker folder()
    {
        return [this](const std::string &relative) { scratch.makeDir("tmp/" + relative); };
    }
};

TEST_F(Delete, DeletesWhatIsNotAFolderNorReadOnlyAndTellsItsBytes)
{
    const struct {
        const char *name;
        Maker make;
        std::optional<std::uint64_t> result;
        KeepReason kept;
    } cases[] = {
        {"plain.txt", file(1234), 1234, KeepReason::none},
        {"empty", file(0), 0, KeepReason::none},
        {"hidden", file(3, FILE_ATTRIBUTE_HIDDEN), 3, KeepReason::none},
        {"system", file(4, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN), 4, KeepReason::none},
        {"临时文件.txt", file(5), 5, KeepReason::none},
        {"locked.bin", file(8, FILE_ATTRIBUTE_READONLY), std::nullopt, KeepReason::refused},
        {"folder", folder(), std::nullopt, KeepReason::refused},
        {"missing", [](const std::string &) {}, std::nullopt, KeepReason::none},
    };
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(c.name);
        EXPECT_EQ(os.deleteFile(path), c.result) << c.name;
        EXPECT_EQ(os.whyKept(), c.kept) << c.name;
        EXPECT_EQ(exists(path), !c.result && c.name != std::string("missing")) << c.name;
    }
}

TEST_F(Delete, ReadOnlyFileGoesOnceItsAttributesAreReset)
{
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                                        FILE_ATTRIBUTE_SYSTEM}}) {
        const std::string path = scratch.makeFile("tmp/locked", 10);
        ASSERT_TRUE(setAttributes(path, attributes));
        EXPECT_FALSE(os.deleteFile(path));
        EXPECT_TRUE(os.resetAttributes(path));
        EXPECT_EQ(attributesOf(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0U);
        EXPECT_EQ(os.deleteFile(path), 10U) << attributes;
    }
}

TEST_F(Delete, FileHeldOpenWithoutSharingDeleteIsInUseUntilItIsClosed)
{
    const struct {
        DWORD share;
        bool inUse;
    } cases[] = {
        {0, true},
        {FILE_SHARE_READ, true},
        {FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        // Its holder lets others delete it.
        {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    for (const auto &c : cases) {
        const std::string path = scratch.makeFile("tmp/held-" + std::to_string(c.share), 16);
        UniqueHandle holder = holdOpen(path, c.share);
        ASSERT_TRUE(holder);
        os.prepareDeletes();
        if (!c.inUse) {
            EXPECT_EQ(os.deleteFile(path), 16U) << c.share;
            continue;
        }
        EXPECT_FALSE(os.deleteFile(path)) << c.share;
        EXPECT_EQ(os.whyKept(), KeepReason::inUse) << c.share;
        // Attributes can be reset while the file is held; it still stays.
        EXPECT_TRUE(os.resetAttributes(path)) << c.share;
        EXPECT_FALSE(os.deleteFile(path)) << c.share;
        EXPECT_TRUE(exists(path)) << c.share;

        holder.reset();
        EXPECT_EQ(os.deleteFile(path), 16U) << c.share;
        EXPECT_FALSE(exists(path)) << c.share;
    }
}

TEST_F(Delete, DryRunChecksEverythingAndChangesNothing)
{
    const std::string plain = scratch.makeFile("tmp/plain", 5);
    const std::string locked = scratch.makeFile("tmp/locked", 6);
    ASSERT_TRUE(setAttributes(locked, FILE_ATTRIBUTE_READONLY));
    const std::string held = scratch.makeFile("tmp/held", 7);
    const std::string empty = scratch.makeDir("tmp/empty");
    const UniqueHandle holder = holdOpen(held);

    ASSERT_TRUE(os.prepareDeletes({std::chrono::seconds(0), true}));
    EXPECT_EQ(os.deleteFile(plain), 5U);
    // A real clean would reset it and delete it.
    EXPECT_EQ(os.deleteFile(locked), 6U);
    EXPECT_FALSE(os.resetAttributes(locked));
    EXPECT_FALSE(os.deleteFile(held));
    EXPECT_EQ(os.whyKept(), KeepReason::inUse);
    EXPECT_FALSE(os.removeFolder(empty));

    for (const std::string &path : {plain, locked, held, empty})
        EXPECT_TRUE(exists(path)) << path;
    EXPECT_TRUE(attributesOf(locked) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(Delete, FileWrittenOrReadWithinTheMinimumAgeIsTooYoung)
{
    const std::string fresh = scratch.makeFile("tmp/fresh", 1);
    const std::string old = scratch.makeFile("tmp/old", 2);
    ASSERT_TRUE(setAge(old, 7200));

    ASSERT_TRUE(os.prepareDeletes({std::chrono::hours(1), false}));
    EXPECT_FALSE(os.deleteFile(fresh));
    EXPECT_EQ(os.whyKept(), KeepReason::tooYoung);
    EXPECT_EQ(os.deleteFile(old), 2U);
    EXPECT_TRUE(exists(fresh));

    // An age past the calendar's start keeps everything.
    ASSERT_TRUE(os.prepareDeletes({std::chrono::seconds(INT64_MAX / 2), false}));
    EXPECT_FALSE(os.deleteFile(fresh));
    EXPECT_EQ(os.whyKept(), KeepReason::tooYoung);
}

TEST_F(Delete, RemovesAFolderOnlyWhenItIsEmpty)
{
    const struct {
        const char *name;
        Maker make;
        bool removed;
    } cases[] = {
        {"empty", folder(), true},
        {"hidden-empty", [this](const std::string &r) { setAttributes(scratch.makeDir("tmp/" + r), FILE_ATTRIBUTE_HIDDEN); },
         true},
        {"full", [this](const std::string &) { scratch.makeFile("tmp/full/inside"); }, false},
        {"file", file(1), false},
        {"missing", [](const std::string &) {}, false},
    };
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(c.name);
        EXPECT_EQ(os.removeFolder(path), c.removed) << c.name;
        EXPECT_EQ(os.whyKept(), KeepReason::none) << c.name;
        EXPECT_EQ(exists(path), !c.removed && c.name != std::string("missing")) << c.name;
    }
    EXPECT_TRUE(exists(in("full/inside")));
}

TEST_F(Delete, FolderHeldOpenIsInUseUntilItIsClosed)
{
    const std::string path = scratch.makeDir("tmp/working");
    // As a program whose working folder it is holds it.
    UniqueHandle holder = holdOpen(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(os.removeFolder(path));
    EXPECT_EQ(os.whyKept(), KeepReason::inUse);
    EXPECT_TRUE(exists(path));
    holder.reset();
    EXPECT_TRUE(os.removeFolder(path));
    EXPECT_FALSE(exists(path));
}

TEST_F(Delete, PathsPastMaxPathWork)
{
    std::string relative;
    for (int level = 0; level < 6; ++level)
        relative += std::string(50, static_cast<char>('a' + level)) + "/";
    const std::string file = scratch.makeFile("tmp/" + relative + "deep.txt", 6);
    const std::string locked = scratch.makeFile("tmp/" + relative + "locked.txt", 3);
    ASSERT_GT(file.size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_TRUE(setAttributes(locked, FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(os.deleteFile(file), 6U);
    EXPECT_FALSE(os.deleteFile(locked));
    EXPECT_TRUE(os.resetAttributes(locked));
    EXPECT_EQ(os.deleteFile(locked), 3U);
    std::string folder = file.substr(0, file.rfind('\\'));
    while (folder != root) {
        EXPECT_TRUE(os.removeFolder(folder)) << folder;
        folder = folder.substr(0, folder.rfind('\\'));
    }
    EXPECT_FALSE(exists(in(relative.substr(0, 50))));
}

TEST_F(Delete, JunctionIsNeverEnteredAndGoesAsALink)
{
    const std::string farFile = scratch.makeFile("outside/farFile.txt", 9);
    ASSERT_TRUE(setAttributes(farFile, FILE_ATTRIBUTE_READONLY));
    const std::string junction = scratch.makeDir("tmp/junction");
    if (!makeJunction(junction, outside))
        GTEST_SKIP() << "this system cannot make junctions (Wine 8 answers FSCTL_SET_REPARSE_POINT as not supported)";

    bool listed = false;
    os.enumerate(root + "\\", "*", kAllAttributes, [&](const DirEntry &entry) {
        if (entry.name == "junction") {
            listed = true;
            EXPECT_TRUE(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            EXPECT_NE(entry.attributes, std::uint32_t{faDirectory});  // the finder counts it as a file
        }
    });
    EXPECT_TRUE(listed);
    os.enumerateSubfolders(root + "\\", [&](std::string_view name) { EXPECT_NE(name, "junction"); });
    int inside = 0;
    os.enumerate(junction + "\\", "*", kAllAttributes, [&](const DirEntry &) { ++inside; });
    os.enumerateSubfolders(junction + "\\", [&](std::string_view) { ++inside; });
    EXPECT_EQ(inside, 0);

    EXPECT_FALSE(os.deleteFile(junction + "\\farFile.txt"));
    EXPECT_FALSE(os.resetAttributes(junction + "\\farFile.txt"));
    EXPECT_FALSE(os.resetAttributes(junction));
    EXPECT_FALSE(os.deleteFile(junction));
    EXPECT_TRUE(os.removeFolder(junction));
    EXPECT_FALSE(exists(junction));
    EXPECT_TRUE(exists(farFile));
    EXPECT_TRUE(attributesOf(farFile) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(Delete, NothingOutsideTheFolderIsChanged)
{
    const std::string sibling = scratch.makeDir("tmp2");
    for (const std::string &folder : {outside, sibling}) {
        scratch.makeFile(folder.substr(scratch.path().size() + 1) + "/farFile.txt", 1);
        const std::string locked = scratch.makeFile(folder.substr(scratch.path().size() + 1) + "/farFile-locked.txt", 1);
        ASSERT_TRUE(setAttributes(locked, FILE_ATTRIBUTE_READONLY));
        scratch.makeDir(folder.substr(scratch.path().size() + 1) + "/farFile-empty");
    }
    // Each reaches a folder outside: directly, climbing out, with "/" that
    // Windows would take as a separator, or by a name that merely starts like
    // the temporary folder's.
    for (const std::string &folder : {outside, in("..\\outside"), in("../outside"), root + "\\x/../../outside", sibling}) {
        EXPECT_FALSE(os.deleteFile(folder + "\\farFile.txt")) << folder;
        EXPECT_FALSE(os.resetAttributes(folder + "\\farFile-locked.txt")) << folder;
        EXPECT_FALSE(os.removeFolder(folder + "\\farFile-empty")) << folder;
    }
    for (const std::string &folder : {outside, sibling}) {
        EXPECT_TRUE(exists(folder + "\\farFile.txt"));
        EXPECT_TRUE(attributesOf(folder + "\\farFile-locked.txt") & FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(exists(folder + "\\farFile-empty"));
    }
    for (const std::string &path : {root, root + "\\", root + "\\\\"})
        EXPECT_FALSE(os.removeFolder(path)) << path;
    EXPECT_TRUE(exists(root));
}

}  // namespace
}  // namespace belmarin::test
