// The picture looks everywhere a running program can hold a file: in every
// thread's descriptor table, in other network and mount namespaces, on
// overlayfs; and when /proc cannot be trusted, nothing is deleted.
#include "tests/platform/ChildProcess.h"
#include "tests/platform/PictureJudge.h"
#include "tests/platform/TempFolderFixture.h"

#include "platform/linux/in-use/MountTable.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace belmarin::test {
namespace {

// Tests that the in-use picture taken by the services keeps files that a process holds where a
// plain descriptor scan would miss them, and that the same files are deleted once the holder is
// gone. Each test makes entries in the fixture's temporary folder and has them held by a child,
// thread or mount, often inside a namespace of its own. It checks the verdict through keptInUse or
// the judge helpers, then releases the holder and checks again. Children that must change user,
// namespace or mounts report through exit statuses, where 77 means the machine cannot do it and
// the test is skipped. The last test feeds mount-table text straight to the parser.
bool listenAt(const std::string &path)
{
    // The descriptor stays open on success, so the socket keeps listening for as long as the
    // calling process lives.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that would not fit in sun_path with its terminating zero fails here rather than
    // binding a truncated name.
    if (sock < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return ::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 && ::listen(sock, 1) == 0;
}

bool privateMountNamespace()
{
    // Marking every mount private after the unshare keeps later mounts in this namespace from
    // propagating back to the test's own.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class PictureReach : public TempFolderTest {
protected:
    // True when the services keep `path` as in use now.
    bool keptInUse(const std::string &path)
    {
        // A fresh picture is taken on each call, so a check made after a holder is released sees
        // the new state.
        const auto deletes = os.prepareDeletes();
        if (!deletes) {
            ADD_FAILURE() << "no picture of what is in use could be taken";
            // With no picture nothing is deleted, so an existing file counts as kept.
            return exists(path);
        }
        // deleteFile really removes a file it does not keep, so a path reported as not kept is
        // gone afterwards; the expectation below ties the verdict to the file's survival.
        const bool kept = deletes->deleteFile(path) == Removal::keptFor(KeepReason::inUse);
        EXPECT_EQ(kept, exists(path)) << path;
        return kept;
    }
};

TEST_F(PictureReach, FileHeldOnlyByAThreadWithItsOwnDescriptorTable)
{
    const std::string path = scratch.makeFile("tmp/thread-held.txt", 5);
    HeldByChild child([path] {
        int opened[2];
        if (::pipe(opened) != 0)
            return false;
        // After unshare(CLONE_FILES) this thread has a descriptor table of its own, so the open
        // file appears in that thread's table only and not in the main thread's.
        std::thread([path, done = opened[1]] {
            const bool held = ::unshare(CLONE_FILES) == 0 && ::open(path.c_str(), O_RDONLY) >= 0;
            [[maybe_unused]] const ssize_t written = ::write(done, held ? "1" : "0", 1);
            for (;;)
                ::pause();
        }).detach();
        char held = '0';
        // The child counts as ready only once the thread has written '1', meaning its open
        // succeeded.
        return ::read(opened[0], &held, 1) == 1 && held == '1';
    });
    ASSERT_TRUE(child.ready());
    EXPECT_TRUE(keptInUse(path));
    // Releasing ends the child, so the second check deletes the file.
    child.release();
    EXPECT_FALSE(keptInUse(path));
}

TEST_F(PictureReach, FilesOfAProcessWhoseMainThreadHasEnded)
{
    const std::string open = scratch.makeFile("tmp/held-by-thread.txt", 5);
    const std::string mapped = scratch.makeFile("tmp/mapped-by-thread.bin", 4096);
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        const bool held = ::open(open.c_str(), O_RDONLY) >= 0;
        const int fd = ::open(mapped.c_str(), O_RDONLY);
        // The descriptor is closed right after mmap, so the shared mapping alone keeps this file
        // in use, while the file opened above stays held by an open descriptor.
        const bool mappedIt = fd >= 0 && ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED;
        ::close(fd);
        // This thread outlives the main thread and ends the whole process once the parent closes
        // its end of the hold pipe.
        std::thread([wait = hold[0]] {
            char ignored;
            [[maybe_unused]] const ssize_t n = ::read(wait, &ignored, 1);
            ::_exit(0);
        }).detach();
        [[maybe_unused]] const ssize_t written = ::write(ready[1], held && mappedIt ? "1" : "0", 1);
        // Ends the main thread alone, as pthread_exit() does, but without
        // unwinding into the test framework's frames.
        ::syscall(SYS_exit, 0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char worked = '0';
    ASSERT_EQ(::read(ready[0], &worked, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(worked, '1');
    // The main thread is a zombie once /proc shows it without memory.
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    bool ended = false;
    // The poll lasts up to 200 tries of 10 ms, about two seconds.
    for (int tries = 0; tries < 200 && !ended; ++tries) {
        std::ifstream file(status);
        for (std::string line; std::getline(file, line);)
            ended = ended || line.rfind("State:\tZ", 0) == 0;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);

    EXPECT_TRUE(keptInUse(open));
    EXPECT_TRUE(keptInUse(mapped));
    ::close(hold[1]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(keptInUse(open));
    EXPECT_FALSE(keptInUse(mapped));
}

TEST_F(PictureReach, SocketBoundInAnotherNetworkNamespace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a network namespace needs root";
    const std::string path = in("isolated.sock");
    // The socket file lies in the temporary folder, but the listening socket belongs to the
    // child's new network namespace.
    HeldByChild server([path] { return ::unshare(CLONE_NEWNET) == 0 && listenAt(path); });
    if (!server.ready())
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_TRUE(keptInUse(path));
    server.release();
    // The kernel lets go of a dead server's socket in its own time, a moment
    // after the server is reaped on a busy machine; until then it is kept.
    bool kept = true;
    // The poll lasts up to 100 tries of 20 ms, about two seconds. Each try that finds the file not
    // kept also deletes it, which ends the loop.
    for (int tries = 0; tries < 100 && kept; ++tries) {
        kept = keptInUse(path);
        if (kept)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(kept);
}

// A namespace this user cannot enter may have a server behind any socket
// file: every socket is kept while it exists.
TEST_F(PictureReach, SocketsStayWhileANamespaceCannotBeEntered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    // This id is used as the second user.
    const uid_t nobody = 65534;
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    // The temporary folder is given to the second user so that it can make socket files there, and
    // the scratch folder above is opened with 0755 so that it can reach it.
    ASSERT_EQ(::chown(root.c_str(), nobody, nobody), 0);
    const std::string server = in("server.sock");
    const std::string stale = in("stale.sock");
    const int status = exitStatusInChild([&] {
        // Dumpable again after the change of user, as a user's own programs are.
        if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0 ||
            ::prctl(PR_SET_DUMPABLE, 1) != 0)
            return 10;
        if (::access(root.c_str(), W_OK | X_OK) != 0)
            return 11;
        // A socket file that no process listens on.
        if (::mknod(stale.c_str(), S_IFSOCK | 0600, 0) != 0)
            return 12;
        // The server listens from a user and network namespace of its own, which the judge cannot
        // enter.
        HeldByChild contained([&] { return ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 && listenAt(server); });
        if (!contained.ready())
            return 77;
        // Bit 1 is set if the server's socket is not kept and bit 2 if the stale one is not, while
        // the namespace exists; bit 4 is set if the stale socket is still not free after the
        // namespace is gone.
        const int kept = (judge(root, "server.sock", false) == KeepReason::inUse ? 0 : 1) |
                         (judge(root, "stale.sock", false) == KeepReason::inUse ? 0 : 2);
        contained.release();
        return kept | (judge(root, "stale.sock", false) == KeepReason::none ? 0 : 4);
    });
    if (status == 77)
        GTEST_SKIP() << "this machine lets no user make a user namespace";
    EXPECT_EQ(status, 0);
}

TEST_F(PictureReach, FoldersAMountUsesInAnotherMountNamespace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount namespace needs root";
    scratch.makeDir("tmp/mounted-on");
    scratch.makeDir("tmp/bind-source");
    scratch.makeDir("tmp/plain");
    scratch.makeDir("outside/bind-target");
    const std::string fileSource = scratch.makeFile("tmp/file-source", 3);
    const std::string fileTarget = scratch.makeFile("outside/file-target", 0);
    // In a private mount namespace the service puts a tmpfs on one folder, binds another folder
    // out of the temporary folder, and binds a file onto a file outside it.
    HeldByChild service([&] {
        return privateMountNamespace() &&
               ::mount("tmpfs", in("mounted-on").c_str(), "tmpfs", 0, nullptr) == 0 &&
               ::mount(in("bind-source").c_str(), (outside + "/bind-target").c_str(), nullptr, MS_BIND, nullptr) ==
                   0 &&
               ::mount(fileSource.c_str(), fileTarget.c_str(), nullptr, MS_BIND, nullptr) == 0;
    });
    if (!service.ready())
        GTEST_SKIP() << "no mount namespace can be made here";
    // A folder that is a mount point, and a folder that is the source of a bind, are both in use;
    // a folder no mount touches is not.
    EXPECT_EQ(judgeFolder(root, "mounted-on"), KeepReason::inUse);
    EXPECT_EQ(judgeFolder(root, "bind-source"), KeepReason::inUse);
    EXPECT_EQ(judgeFolder(root, "plain"), KeepReason::none);
    EXPECT_TRUE(keptInUse(fileSource));
    service.release();
    EXPECT_EQ(judgeFolder(root, "mounted-on"), KeepReason::none);
    EXPECT_EQ(judgeFolder(root, "bind-source"), KeepReason::none);
    EXPECT_FALSE(keptInUse(fileSource));
}

TEST_F(PictureReach, NothingIsDeletedWhenProcIsMasked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "masking /proc needs a mount namespace, so root";
    const std::string path = scratch.makeFile("tmp/unused.txt", 1);
    const int status = exitStatusInChild([&] {
        if (!privateMountNamespace())
            return 77;
        LinuxOsServices services;
        // Deletes are prepared while /proc is still real, so that continuing them can be tried
        // once it is masked.
        const auto givenBefore = services.prepareDeletes();
        if (!givenBefore)
            return 4;
        // The tmpfs hides /proc from this namespace only.
        if (::mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0)
            return 77;
        // The picture must report itself incomplete once /proc shows no processes.
        if (InUseFiles::takePicture(root).complete())
            return 1;
        // Neither a new clean gets deletes, nor one carried on under other rules.
        if (services.prepareDeletes())
            return 2;
        if (givenBefore->continuedUnder({.minimumAge = std::chrono::hours(1)}))
            return 3;
        return 0;
    });
    if (status == 77)
        GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(status, 0);
    // The child only asks for deletes and never deletes, so the file must still exist.
    EXPECT_TRUE(exists(path));
}

// Layers on different file systems: maps and the socket table report a
// layer's device, stat the overlay's.
TEST_F(PictureReach, OverlayFilesInUseAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "overlayfs needs a mount namespace, so root";
    const std::string lower = scratch.makeDir("layers/lower");
    const std::string upperFs = scratch.makeDir("layers/upper-fs");
    const std::string merged = scratch.makeDir("layers/merged");
    scratch.makeFile("layers/lower/library.so", 4096);
    scratch.makeFile("layers/lower/unused.txt", 10);
    const int status = exitStatusInChild([&] {
        // The upper and work folders sit on a tmpfs mounted below, so the layers lie on different
        // file systems.
        const std::string options =
            "lowerdir=" + lower + ",upperdir=" + upperFs + "/upper,workdir=" + upperFs + "/work";
        if (!privateMountNamespace() || ::mount("tmpfs", upperFs.c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::mkdir((upperFs + "/upper").c_str(), 0755) != 0 || ::mkdir((upperFs + "/work").c_str(), 0755) != 0 ||
            ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
            return 77;
        const int fd = ::open((merged + "/library.so").c_str(), O_RDONLY);
        if (fd < 0 || ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED)
            return 10;
        ::close(fd);
        HeldByChild server([&] { return listenAt(merged + "/server.sock"); });
        if (!server.ready())
            return 11;
        ::setenv("TMPDIR", merged.c_str(), 1);
        LinuxOsServices services;
        const auto deletes = services.prepareDeletes();
        if (!deletes)
            return 8;
        int failures = 0;
        // Bit 1 is set when the mapped library is not kept and bit 2 when the socket is not, as
        // the message below spells out.
        for (const char *name : {"library.so", "server.sock"}) {
            if (deletes->deleteFile(merged + "/" + name) != Removal::keptFor(KeepReason::inUse))
                failures |= name[0] == 'l' ? 1 : 2;
        }
        // The unused file must actually be freed; otherwise bit 4 is set.
        if (!deletes->deleteFile(merged + "/unused.txt"))
            failures |= 4;
        return failures;
    });
    if (status == 77)
        GTEST_SKIP() << "overlayfs cannot be mounted here";
    EXPECT_EQ(status, 0) << "1: mapped file deleted, 2: socket deleted, 4: unused file kept, 8: no deletes given";
}

TEST(MountTable, NamesWhatAMountUsesBelowTheFolder)
{
    // This namespace's view: the temporary folder is /srv/tmp on the root
    // file system (8:1). A bind of /data (8:2, inside /export) sits at /mnt.
    const std::string table = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                              "21 20 8:2 /export /data rw - ext4 /dev/sda2 rw\n"
                              "22 20 0:50 / /srv/tmp/cache\\040dir rw - tmpfs tmpfs rw\n"
                              "23 20 8:1 /srv/tmp/service/tmp /tmp rw - ext4 /dev/sda1 rw\n"
                              "24 21 0:51 / /data/tmp-mount rw shared:7 master:2 - devtmpfs udev rw\n"
                              "25 22 0:52 / /srv/tmp/cache\\040dir/inner rw - tmpfs tmpfs rw\n"
                              "not a mount line\n";
    const auto mounts = parseMountTable(table);
    // The last line does not parse and is dropped, leaving six mounts out of seven lines.
    ASSERT_EQ(mounts.size(), 6U);
    // The escaped \040 in the mount point is read back as a space.
    EXPECT_EQ(mounts[2].mountPoint, "/srv/tmp/cache dir");
    // The type follows the optional fields, however many there are.
    EXPECT_EQ(mounts[2].type, "tmpfs");
    EXPECT_EQ(mounts[4].type, "devtmpfs");
    // /srv/tmp lies on the root mount 20, whose root is "/", so it is device 8:1 at /srv/tmp
    // within that file system.
    const auto tempFolder = locateInMountTable(mounts, "/srv/tmp");
    ASSERT_TRUE(tempFolder);
    EXPECT_EQ(tempFolder->device, makedev(8, 1));
    EXPECT_EQ(tempFolder->path, "/srv/tmp");

    std::vector<std::string> used;
    appendMountedEntries(mounts, *tempFolder, used);
    // Mounted on "cache dir", and "service/tmp" is mounted at /tmp; the mount
    // on /data/tmp-mount covers a folder of 8:2, and "inner" one of 0:50.
    EXPECT_EQ(used, (std::vector<std::string>{"cache dir", "service/tmp"}));

    // The same folders seen from a namespace whose root file system is 8:2.
    const auto other = parseMountTable("30 29 8:2 /export / rw - ext4 /dev/sda2 rw\n"
                                       "31 30 8:1 /srv/tmp /shared rw - ext4 /dev/sda1 rw\n"
                                       "32 31 0:60 / /shared/job rw - tmpfs tmpfs rw\n");
    used.clear();
    appendMountedEntries(other, *tempFolder, used);
    // Here mount 31 shows 8:1's /srv/tmp at /shared, so the tmpfs at /shared/job uses "job" below
    // the temporary folder.
    EXPECT_EQ(used, (std::vector<std::string>{"job"}));
}

}  // namespace
}  // namespace belmarin::test
