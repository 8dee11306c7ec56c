// Deleting files and removing folders on POSIX's own ground: FIFOs, sockets,
// links, modes, other users, mounts and the file times. What every system
// shares is in tests/contract/DeleteContract.cpp.
#include "platform/linux/DeleteJudge.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/EnumerateListing.h"
#include "tests/support/PastHiddenUseGrace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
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

// Unlinking needs no permission on the file itself. An ordinary user cannot
// open a file of mode 0 for a lease, and then it goes only once unchanged
// for the minimum age: the clean asks for one, told against a clock past it.
TEST_F(Delete, DeletesSpecialFilesLinksAndFilesOfAnyMode)
{
    ServicesAt later(std::chrono::hours(2));
    const auto deletes = later.prepareDeletes({.minimumAge = std::chrono::hours(1)});
    ASSERT_TRUE(deletes);
    const std::string far = scratch.makeFile("outside/far.txt", 9);
    const std::string farFolder = scratch.makeDir("outside/far");
    const struct {
        const char *name;
        Maker make;
        std::optional<std::uint64_t> result;
        KeepReason kept = KeepReason::none;
    } cases[] = {
        {"pipe", node(S_IFIFO), std::nullopt, KeepReason::fifo},
        {"socket", node(S_IFSOCK), 0},
        {"file-link", link(far), 0},
        {"folder-link", link(farFolder), 0},
        {"owner-locked.bin", file(8, 0466), 8},
        {"unreadable.bin", file(5, 0), 5},
    };
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(path);
        EXPECT_EQ(deletes->deleteFile(path), (Removal{c.result, c.kept})) << c.name;
        EXPECT_EQ(exists(path), !c.result) << c.name;
    }
    // A link goes, not what it leads to.
    EXPECT_TRUE(exists(far));
    EXPECT_TRUE(exists(farFolder));
}

// A file outside that a hard link below the folder leads to keeps its mode.
TEST_F(Delete, HardLinkGoesAndTheFileOutsideKeepsItsMode)
{
    const std::string far = scratch.makeFile("outside/far.txt", 7);
    ASSERT_EQ(::chmod(far.c_str(), 0440), 0);
    ASSERT_EQ(::link(far.c_str(), in("hard-link").c_str()), 0);

    // The link goes, freeing nothing: the file outside keeps its data and mode.
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(in("hard-link")).freed, 0U);
    EXPECT_EQ(permissionsOf(far), 0440U);
}

TEST_F(Delete, NeitherDeletesNorChangesThroughALink)
{
    const std::string far = scratch.makeFile("outside/far.txt", 1);
    ASSERT_EQ(::chmod(far.c_str(), 0444), 0);
    ASSERT_EQ(::symlink(far.c_str(), in("file-link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), in("folder-link").c_str()), 0);

    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(in("folder-link/far.txt")), Removal::leftAlone());
    EXPECT_EQ(deletes->deleteFile(in("file-link")).freed, 0U);
    EXPECT_TRUE(exists(far));
    EXPECT_EQ(permissionsOf(far), 0444U);
}

// A link to a folder is no folder to remove.
TEST_F(Delete, LinkToAFolderIsNotRemoved)
{
    const std::string target = scratch.makeDir("tmp/target");
    link(target)(in("folder-link"));
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->removeFolder(in("folder-link")), Removal::leftAlone());
    EXPECT_TRUE(exists(in("folder-link")));
    EXPECT_TRUE(exists(target));
}

TEST_F(Delete, FolderReplacedBetweenTwoCleansIsTheNewOne)
{
    scratch.makeFile("tmp/a/first", 1);
    const std::string old = scratch.makeFile("tmp/a/second", 2);
    const auto first = os.prepareDeletes();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->deleteFile(in("a/first")).freed, 1U);

    ASSERT_EQ(::rename(in("a").c_str(), in("a-old").c_str()), 0);
    const std::string renewed = scratch.makeFile("tmp/a/second", 3);
    const auto second = os.prepareDeletes();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->deleteFile(renewed).freed, 3U);
    EXPECT_TRUE(exists(in("a-old/second")));
    EXPECT_FALSE(exists(renewed));
}

// Past the grace for folders changed lately, that an ordinary user's clean
// gives: the folder goes for root and an ordinary user alike.
TEST_F(Delete, FolderRemovedAndMadeAgainTakesItsNewFiles)
{
    PastHiddenUseGrace<LinuxOsServices> services;
    scratch.makeFile("tmp/b/first", 1);
    const auto deletes = services.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(in("b/first")).freed, 1U);
    EXPECT_TRUE(deletes->removeFolder(in("b")));

    const std::string again = scratch.makeFile("tmp/b/again", 4);
    EXPECT_EQ(deletes->deleteFile(again).freed, 4U);
    EXPECT_FALSE(exists(again));
}

// Only the running user's own entries go, root included; others' entries
// stay wherever they lie, even where the folder would let us remove them.
TEST_F(Delete, OtherUsersEntriesAreLeftAlone)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "handing entries to another user needs root";
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    const struct {
        const char *folder;
        mode_t folderMode;
        uid_t folderOwner;
    } folders[] = {
        {"sticky", 01777, 0},
        {"private", 0700, ::geteuid()},
        {"theirs", 0755, kOtherUser},
        {"open-to-all", 0777, kOtherUser},
    };
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const auto &f : folders) {
        const std::string base = std::string("tmp/") + f.folder;
        const std::string folderPath = scratch.makeDir(base);
        const std::string theirs = scratch.makeFile(base + "/theirs", 4);
        const std::string theirsLocked = scratch.makeFile(base + "/theirs-locked", 4);
        const std::string theirFolder = scratch.makeDir(base + "/their-folder");
        const std::string mine = scratch.makeFile(base + "/mine", 5);
        ASSERT_EQ(::symlink("/", (folderPath + "/their-link").c_str()), 0);
        ASSERT_EQ(::chmod(theirsLocked.c_str(), 0444), 0);
        for (const std::string &path : {theirs, theirsLocked, theirFolder, folderPath + "/their-link"})
            ASSERT_TRUE(giveTo(path, kOtherUser)) << path;
        ASSERT_TRUE(giveTo(folderPath, f.folderOwner));
        ASSERT_EQ(::chmod(folderPath.c_str(), f.folderMode), 0);

        for (const std::string &path : {theirs, theirsLocked, folderPath + "/their-link"}) {
            EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(KeepReason::notOwned)) << path;
            EXPECT_TRUE(exists(path)) << path;
        }
        EXPECT_EQ(deletes->removeFolder(theirFolder), Removal::keptFor(KeepReason::notOwned)) << f.folder;
        EXPECT_TRUE(exists(theirFolder)) << f.folder;
        EXPECT_EQ(permissionsOf(theirsLocked), 0444U) << f.folder;
        EXPECT_EQ(deletes->deleteFile(mine).freed, 5U) << f.folder;
    }
}

// The same seen from an ordinary user: another user's file in a folder of our
// own stays, though the folder lets us unlink it.
TEST_F(Delete, AnOrdinaryUserDeletesOnlyTheirOwn)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "running as another user needs root";
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    const std::string theirs = scratch.makeFile("tmp/theirs", 3);
    const std::string mine = scratch.makeFile("tmp/mine", 3);
    ASSERT_TRUE(giveTo(root, kUser) && giveTo(mine, kUser) && giveTo(theirs, kOtherUser));
    const int status = exitStatusAsUser(kUser, [&] {
        LinuxOsServices services;
        const auto deletes = services.prepareDeletes();
        if (!deletes)
            return 3;
        if (deletes->deleteFile(theirs) != Removal::keptFor(KeepReason::notOwned))
            return 1;
        return deletes->deleteFile(mine).freed == 3U ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(theirs));
    EXPECT_FALSE(exists(mine));
}

// Sets a file's last change and last read to `changed` and `read` seconds
// before a clock `ahead` of the machine's. Its status changes now.
void age(const std::string &path, std::int64_t changed, std::int64_t read, std::int64_t ahead = 0)
{
    const std::int64_t now = ::time(nullptr) + ahead;
    const struct timespec times[2] = {{now - read, 0}, {now - changed, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Told against a clock two hours ahead, so that the status change of
// making the file is as old as that; a copy that keeps its original's times
// (cp -p, tar, rsync -a) is as young as its status change.
TEST_F(Delete, FilesYoungerThanTheMinimumAgeStay)
{
    constexpr std::int64_t hour = 3600;
    const struct {
        const char *name;
        std::int64_t changed;
        std::int64_t read;
        bool kept;
        bool clockAhead = true;
    } cases[] = {
        {"old", 2 * hour, 2 * hour, false},
        {"just-old-enough", hour + 60, hour + 60, false},
        {"changed-lately", 60, 2 * hour, true},
        {"read-lately", 2 * hour, 60, true},
        {"dated-ahead", -hour, 2 * hour, true},
        {"copied-with-its-times", 2 * hour, 2 * hour, true, false},
    };
    ServicesAt later(std::chrono::hours(2));
    const auto deletesNow = os.prepareDeletes({std::chrono::seconds(hour), false});
    const auto deletesLater = later.prepareDeletes({std::chrono::seconds(hour), false});
    ASSERT_TRUE(deletesNow && deletesLater);
    for (const auto &c : cases) {
        const std::string path = scratch.makeFile(std::string("tmp/") + c.name, 2);
        age(path, c.changed, c.read, c.clockAhead ? 2 * hour : 0);
        Deletes &deletes = c.clockAhead ? *deletesLater : *deletesNow;
        const Removal removal = deletes.deleteFile(path);
        EXPECT_EQ(removal.kept, c.kept ? KeepReason::tooYoung : KeepReason::none) << c.name;
        EXPECT_EQ(removal.freed.has_value(), !c.kept) << c.name;
        EXPECT_EQ(exists(path), c.kept) << c.name;
    }
    // Without a minimum age, age does not matter.
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    const std::string fresh = scratch.makeFile("tmp/fresh", 1);
    EXPECT_EQ(deletes->deleteFile(fresh).freed, 1U);
}

// The services with a clock the test sets to a moment of its choosing.
class ServicesAtMoment : public LinuxOsServices {
public:
    void setNow(std::chrono::system_clock::time_point moment) { moment_ = moment; }

protected:
    std::chrono::system_clock::time_point now() const override { return moment_; }

private:
    std::chrono::system_clock::time_point moment_ = std::chrono::system_clock::now();
};

std::chrono::system_clock::time_point statusChangeOf(const std::string &path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return std::chrono::system_clock::time_point(std::chrono::seconds(status.st_ctim.tv_sec) +
                                                 std::chrono::nanoseconds(status.st_ctim.tv_nsec));
}

// Waits until the clock the kernel stamps entries with has moved past `moment`.
void waitForTimestampsPast(std::chrono::system_clock::time_point moment)
{
    for (;;) {
        timespec coarse{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
        if (std::chrono::seconds(coarse.tv_sec) + std::chrono::nanoseconds(coarse.tv_nsec) >
            moment.time_since_epoch())
            return;
        ::usleep(1000);
    }
}

// A folder the clean emptied keeps the age it had before only while its last
// change is the clean's own: a program that then writes a file there and
// removes it again is working in it, and the folder is as young as that.
TEST_F(Delete, AFolderChangedByAnotherAfterTheCleanIsAsYoungAsThatChange)
{
    const std::string taken = scratch.makeDir("tmp/taken");
    const std::string left = scratch.makeDir("tmp/left");
    const std::string stale = scratch.makeFile("tmp/taken/stale", 1);
    const std::string alsoStale = scratch.makeFile("tmp/left/stale", 1);
    // Entries two seconds old, by the whole seconds ages are told in.
    const auto made = statusChangeOf(stale);
    waitForTimestampsPast(made + std::chrono::seconds(2));
    ServicesAtMoment services;
    const auto deletes = services.prepareDeletes({.minimumAge = std::chrono::seconds(1)});
    ASSERT_TRUE(deletes);
    ASSERT_TRUE(deletes->deleteFile(stale));
    ASSERT_TRUE(deletes->deleteFile(alsoStale));

    waitForTimestampsPast(statusChangeOf(taken));
    scratch.makeFile("tmp/taken/work", 1);
    ASSERT_EQ(::unlink(in("taken/work").c_str()), 0);
    // Judged at the moment of that change, whatever the machine's pace.
    services.setNow(statusChangeOf(taken));
    EXPECT_EQ(deletes->removeFolder(taken), Removal::keptFor(KeepReason::tooYoung));
    // Judged past the grace an ordinary user's clean gives folders changed
    // lately, so that root and an ordinary user see it go alike.
    services.setNow(std::chrono::system_clock::now() + kHiddenUseGrace + std::chrono::minutes(1));
    EXPECT_EQ(deletes->removeFolder(left), Removal::went(0)) << "changed by the clean alone";
    EXPECT_TRUE(exists(taken));
    EXPECT_FALSE(exists(left));
}

// A dry run judges age as a clean would, changing nothing. The other checks
// of a dry run are in tests/contract/DeleteContract.cpp.
TEST_F(Delete, DryRunJudgesAgeAndChangesNothing)
{
    const std::string plain = scratch.makeFile("tmp/plain", 6);
    const std::string old = scratch.makeFile("tmp/old", 1);
    // Against a clock two hours ahead: "plain" changed a minute before it.
    age(plain, 60, 60, 7200);
    age(old, 7200, 7200, 7200);

    ServicesAt later(std::chrono::hours(2));
    const auto deletes = later.prepareDeletes({std::chrono::seconds(3600), true});
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(plain), Removal::keptFor(KeepReason::tooYoung));
    EXPECT_EQ(deletes->deleteFile(old).freed, 1U);
    for (const std::string &path : {plain, old})
        EXPECT_TRUE(exists(path)) << path;
}

// Codes the check in the child exits with.
enum MountCheck {
    kMountHeld = 0,
    kDeletedAcrossMount = 1,
    kPermissionChangedAcrossMount = 2,
    kFolderRemovedAcrossMount = 3,
    kOwnFileNotDeleted = 4,
    kEnteredMount = 5,
    kNoDeletes = 6,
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
            LinuxOsServices services;
            const auto deletes = services.prepareDeletes();
            if (!deletes)
                return static_cast<int>(kNoDeletes);
            if (deletes->deleteFile(inner) || !exists(inner))
                return static_cast<int>(kDeletedAcrossMount);
            struct stat status {};
            if (deletes->deleteFile(locked) || ::stat(locked.c_str(), &status) != 0 || (status.st_mode & 07777) != 0444)
                return static_cast<int>(kPermissionChangedAcrossMount);
            if (deletes->removeFolder(folder) || deletes->removeFolder(mountPoint))
                return static_cast<int>(kFolderRemovedAcrossMount);
            if (!deletes->deleteFile(own))
                return static_cast<int>(kOwnFileNotDeleted);
            // Listed as a folder, but what lies on the other side stays unseen.
            bool listed = false;
            int inside = 0;
            const std::string parent = mountPoint.substr(0, mountPoint.rfind('/') + 1);
            enumeratePath(services, parent, "*", kAllAttributes, [&](const DirEntry &entry) {
                listed |= entry.name == c.kind && entry.attributes == faDirectory;
            });
            enumeratePath(services, mountPoint + "/", "*", kAllAttributes, [&](const DirEntry &) { ++inside; });
            if (!listed || inside != 0)
                return static_cast<int>(kEnteredMount);
            return static_cast<int>(kMountHeld);
        });
        if (status == kCannotMount)
            GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(status, kMountHeld) << c.kind;
    }
}

// A file or folder another file system is mounted on is that file system's:
// never deleted, removed or given another mode, and said to be a mount point.
TEST_F(Delete, MountPointsStayAsMountPoints)
{
    const std::string source = scratch.makeFile("outside/source", 3);
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    const std::string overFile = scratch.makeFile("tmp/over-file", 1);
    const std::string folderSource = scratch.makeDir("outside/folder-source");
    const std::string boundFolder = scratch.makeDir("tmp/bound-folder");
    const std::string tmpfsFolder = scratch.makeDir("tmp/tmpfs-folder");
    const int status = exitStatusInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(source.c_str(), overFile.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(folderSource.c_str(), boundFolder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", tmpfsFolder.c_str(), "tmpfs", 0, "size=1m") != 0)
            return static_cast<int>(kCannotMount);
        LinuxOsServices services;
        const auto deletes = services.prepareDeletes();
        if (!deletes)
            return static_cast<int>(kNoDeletes);
        int failures = 0;
        const auto keptAsMountPoint = [&](const Removal &removal) {
            failures += removal != Removal::keptFor(KeepReason::mountPoint);
        };
        keptAsMountPoint(deletes->deleteFile(overFile));
        for (const std::string &folder : {boundFolder, tmpfsFolder}) {
            keptAsMountPoint(deletes->removeFolder(folder));
            keptAsMountPoint(deletes->deleteFile(folder));
        }
        return failures;
    });
    if (status == kCannotMount)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(permissionsOf(source), 0444U);
    for (const std::string &path : {source, overFile, boundFolder, tmpfsFolder})
        EXPECT_TRUE(exists(path)) << path;
}

}  // namespace
}  // namespace belmarin::test
