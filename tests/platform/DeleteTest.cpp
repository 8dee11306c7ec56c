// Deleting files, giving write permission back and removing folders, on real
// entries below a private temporary folder.
#include "tests/platform/ChildProcess.h"
#include "tests/platform/TempFolderFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace belmarin::test {
namespace {

using Maker = std::function<void(const std::string &path)>;

class Delete : public TempFolderTest {
protected:
    Maker file(std::uint64_t size, mode_t mode = 0644)
    {
        return [this, size, mode](const std::string &path) {
            scratch.makeFile(path.substr(scratch.path().size() + 1), size);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        };
    }
    static Maker link(std::string target)
    {
        return [target](const std::string &path) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); };
    }
    static Maker node(mode_t type)
    {
        return [type](const std::string &path) { ASSERT_EQ(::mknod(path.c_str(), type | 0600, 0), 0); };
    }
    static Maker folder()
    {
        return [](const std::string &path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); };
    }
};

TEST_F(Delete, DeletesWhatIsNotAFolderNorReadOnlyAndTellsItsBytes)
{
    const std::string far = scratch.makeFile("outside/far.txt", 9);
    const std::string farFolder = scratch.makeDir("outside/far");
    const struct {
        const char *name;
        Maker make;
        std::optional<std::uint64_t> result;
    } cases[] = {
        {"plain.txt", file(1234), 1234},
        {"empty", file(0), 0},
        {".hidden", file(3), 3},
        {"pipe", node(S_IFIFO), 0},
        {"socket", node(S_IFSOCK), 0},
        {"file-link", link(far), 0},
        {"folder-link", link(farFolder), 0},
        {"locked.bin", file(8, 0444), std::nullopt},
        {"owner-locked.bin", file(8, 0466), std::nullopt},
        {"folder", folder(), std::nullopt},
        {"missing", [](const std::string &) {}, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(path);
        EXPECT_EQ(os.deleteFile(path), c.result) << c.name;
        EXPECT_EQ(exists(path), !c.result && c.name != std::string("missing")) << c.name;
    }
    // A link goes, not what it leads to.
    EXPECT_TRUE(exists(far));
    EXPECT_TRUE(exists(farFolder));
}

TEST_F(Delete, ReadOnlyFileGoesOnceWritePermissionIsBack)
{
    const struct {
        mode_t mode;
        mode_t after;
    } cases[] = {{0444, 0644}, {0400, 0600}, {0555, 0755}};
    for (const auto &c : cases) {
        const std::string path = scratch.makeFile("tmp/locked", 10);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_FALSE(os.deleteFile(path));
        EXPECT_TRUE(os.resetAttributes(path));
        EXPECT_EQ(permissionsOf(path), c.after) << std::oct << c.mode;
        EXPECT_EQ(os.deleteFile(path), 10U) << std::oct << c.mode;
    }
}

TEST_F(Delete, WritePermissionIsNeverGivenThroughALink)
{
    const std::string far = scratch.makeFile("outside/far.txt", 1);
    ASSERT_EQ(::chmod(far.c_str(), 0444), 0);
    ASSERT_EQ(::symlink(far.c_str(), in("file-link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), in("folder-link").c_str()), 0);

    EXPECT_FALSE(os.resetAttributes(in("file-link")));
    EXPECT_FALSE(os.resetAttributes(in("folder-link/far.txt")));
    EXPECT_EQ(permissionsOf(far), 0444U);
}

TEST_F(Delete, RemovesAFolderOnlyWhenItIsEmpty)
{
    const std::string target = scratch.makeDir("tmp/target");
    const struct {
        const char *name;
        Maker make;
        bool removed;
    } cases[] = {
        {"empty", folder(), true},
        {".hidden-empty", folder(), true},
        {"full", [this](const std::string &) { scratch.makeFile("tmp/full/inside"); }, false},
        {"file", file(1), false},
        {"folder-link", link(target), false},
        {"missing", [](const std::string &) {}, false},
    };
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(path);
        EXPECT_EQ(os.removeFolder(path), c.removed) << c.name;
        EXPECT_EQ(exists(path), !c.removed && c.name != std::string("missing")) << c.name;
    }
    EXPECT_TRUE(exists(in("full/inside")));
    EXPECT_TRUE(exists(target));
}

TEST_F(Delete, FolderReplacedBetweenTwoCleansIsTheNewOne)
{
    scratch.makeFile("tmp/a/first", 1);
    const std::string old = scratch.makeFile("tmp/a/second", 2);
    EXPECT_EQ(os.deleteFile(in("a/first")), 1U);

    ASSERT_EQ(::rename(in("a").c_str(), in("a-old").c_str()), 0);
    const std::string renewed = scratch.makeFile("tmp/a/second", 3);
    os.prepareDeletes();
    EXPECT_EQ(os.deleteFile(renewed), 3U);
    EXPECT_TRUE(exists(in("a-old/second")));
    EXPECT_FALSE(exists(renewed));
}

TEST_F(Delete, FolderRemovedAndMadeAgainTakesItsNewFiles)
{
    scratch.makeFile("tmp/b/first", 1);
    EXPECT_EQ(os.deleteFile(in("b/first")), 1U);
    EXPECT_TRUE(os.removeFolder(in("b")));

    const std::string again = scratch.makeFile("tmp/b/again", 4);
    EXPECT_EQ(os.deleteFile(again), 4U);
    EXPECT_FALSE(exists(again));
}

TEST_F(Delete, OtherUsersEntriesInAStickyFolderAreLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a file to another user needs root";
    constexpr uid_t other = 65534;
    const std::string shared = scratch.makeDir("tmp/shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string theirs = scratch.makeFile("tmp/shared/theirs", 4);
    const std::string theirsLocked = scratch.makeFile("tmp/shared/theirs-locked", 4);
    const std::string theirFolder = scratch.makeDir("tmp/shared/their-folder");
    const std::string mine = scratch.makeFile("tmp/shared/mine", 4);
    const std::string theirsInPrivate = scratch.makeFile("tmp/private/theirs", 4);
    ASSERT_EQ(::chmod(theirsLocked.c_str(), 0444), 0);
    for (const std::string &path : {theirs, theirsLocked, theirFolder, theirsInPrivate})
        ASSERT_EQ(::chown(path.c_str(), other, other), 0) << path;

    EXPECT_FALSE(os.deleteFile(theirs));
    EXPECT_FALSE(os.resetAttributes(theirsLocked));
    EXPECT_FALSE(os.removeFolder(theirFolder));
    EXPECT_TRUE(exists(theirs));
    EXPECT_EQ(permissionsOf(theirsLocked), 0444U);
    EXPECT_TRUE(exists(theirFolder));

    EXPECT_EQ(os.deleteFile(mine), 4U);
    // Outside a sticky folder the folder's owner decides, as usual.
    EXPECT_EQ(os.deleteFile(theirsInPrivate), 4U);
}

// Codes the check in the child exits with.
enum MountCheck {
    kMountHeld = 0,
    kDeletedAcrossMount = 1,
    kPermissionChangedAcrossMount = 2,
    kFolderRemovedAcrossMount = 3,
    kOwnFileNotDeleted = 4,
    kEnteredMount = 5,
    kCannotMount = 77,
};

TEST_F(Delete, NothingOnAnotherMountIsChanged)
{
    const std::string bindSource = scratch.makeDir("outside/bind-source");
    const struct {
        const char *kind;
        std::function<int(const std::string &mountPoint)> mount;
    } cases[] = {
        {"tmpfs", [](const std::string &at) { return ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m"); }},
        {"bind", [&](const std::string &at) { return ::mount(bindSource.c_str(), at.c_str(), nullptr, MS_BIND, nullptr); }},
    };
    for (const auto &c : cases) {
        const std::string mountPoint = scratch.makeDir(std::string("tmp/") + c.kind);
        const std::string own = scratch.makeFile(std::string("tmp/own-") + c.kind, 2);
        // The mount lives and dies with the child's own mount namespace.
        const int status = exitStatusInChild([&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                c.mount(mountPoint) != 0)
                return static_cast<int>(kCannotMount);
            const std::string inner = mountPoint + "/inner";
            const std::string locked = mountPoint + "/locked";
            const std::string folder = mountPoint + "/folder";
            if (::close(::open(inner.c_str(), O_CREAT | O_WRONLY, 0644)) != 0 ||
                ::close(::open(locked.c_str(), O_CREAT | O_WRONLY, 0444)) != 0 || ::mkdir(folder.c_str(), 0700) != 0)
                return static_cast<int>(kCannotMount);
            // Made here: a folder opened before the mount would see the old tree.
            PosixOsServices services;
            if (services.deleteFile(inner) || !exists(inner))
                return static_cast<int>(kDeletedAcrossMount);
            struct stat status {};
            if (services.resetAttributes(locked) || ::stat(locked.c_str(), &status) != 0 || (status.st_mode & 07777) != 0444)
                return static_cast<int>(kPermissionChangedAcrossMount);
            if (services.removeFolder(folder) || services.removeFolder(mountPoint))
                return static_cast<int>(kFolderRemovedAcrossMount);
            if (!services.deleteFile(own))
                return static_cast<int>(kOwnFileNotDeleted);
            // Listed as a folder, but what lies on the other side stays unseen.
            bool listed = false;
            int inside = 0;
            const std::string parent = mountPoint.substr(0, mountPoint.rfind('/') + 1);
            services.enumerate(parent, "*", kAllAttributes, [&](const DirEntry &entry) {
                listed |= entry.name == c.kind && entry.attributes == faDirectory;
            });
            services.enumerate(mountPoint + "/", "*", kAllAttributes, [&](const DirEntry &) { ++inside; });
            if (!listed || inside != 0)
                return static_cast<int>(kEnteredMount);
            return static_cast<int>(kMountHeld);
        });
        if (status == kCannotMount)
            GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(status, kMountHeld) << c.kind;
    }
}

}  // namespace
}  // namespace belmarin::test
