// An entry goes only on evidence, taken at the delete, that nobody uses it:
// a refused connection for a socket, a lease for a file, and for anything
// else a full sight of the processes or an age past the minimum. FIFOs, and
// folders an inotify watch or an unseen process may use, stay.
#include "platform/linux/DeleteJudge.h"
#include "platform/linux/in-use/FileLease.h"
#include "platform/linux/in-use/InUseFiles.h"
#include "platform/linux/UniqueFd.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/RunningProgram.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/EnumerateListing.h"
#include "tests/support/PastHiddenUseGrace.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace belmarin::test {
namespace {

using namespace std::chrono_literals;

// Binds a socket of `type` to `name` in `folder`, listening where the type
// allows; the descriptor stays open in the calling process.
bool serve(const std::string &folder, const std::string &name, int type)
{
    const int sock = ::socket(AF_UNIX, type, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    return sock >= 0 && ::chdir(folder.c_str()) == 0 &&
           ::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
           (type == SOCK_DGRAM || ::listen(sock, 1) == 0);
}

// A socket file nobody listens on any more: its server has ended.
bool leaveStaleSocket(const std::string &folder, const std::string &name)
{
    return exitStatusInChild([&] { return serve(folder, name, SOCK_STREAM) ? 0 : 1; }) == 0;
}

// A server that made its socket in a network namespace of its own and went
// back: no process lives in that namespace, so no socket table shows it.
bool serveFromAnEmptiedNamespace(const std::string &folder, const std::string &name)
{
    const int original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    return original >= 0 && ::unshare(CLONE_NEWNET) == 0 && serve(folder, name, SOCK_STREAM) &&
           ::setns(original, CLONE_NEWNET) == 0;
}

class Evidence : public TempFolderTest {};

TEST_F(Evidence, ASocketGoesOnlyWhenNobodyListens)
{
    const struct {
        const char *name;
        std::function<bool(const std::string &folder, const std::string &name)> serve;
        bool needsRoot;
    } cases[] = {
        {"stream.sock", [](const auto &f, const auto &n) { return serve(f, n, SOCK_STREAM); }, false},
        {"seqpacket.sock", [](const auto &f, const auto &n) { return serve(f, n, SOCK_SEQPACKET); }, false},
        {"datagram.sock", [](const auto &f, const auto &n) { return serve(f, n, SOCK_DGRAM); }, false},
        {"emptied-namespace.sock", serveFromAnEmptiedNamespace, true},
    };
    for (const auto &c : cases) {
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const std::string path = in(c.name);
        HeldByChild server([&] { return c.serve(root, c.name); });
        ASSERT_TRUE(server.ready()) << c.name;
        auto deletes = os.prepareDeletes();
        ASSERT_TRUE(deletes) << c.name;
        EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(KeepReason::inUse)) << c.name;
        EXPECT_TRUE(exists(path)) << c.name;

        server.release();
        deletes = os.prepareDeletes();
        ASSERT_TRUE(deletes) << c.name;
        EXPECT_EQ(deletes->deleteFile(path).freed, 0U) << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
    }
}

// A daemon restarting puts a live socket where a stale one was, after the
// picture was taken: the connection asked at the delete sees it.
TEST_F(Evidence, ASocketTakenOverAfterThePictureIsKept)
{
    const std::string path = in("daemon.sock");
    ASSERT_TRUE(leaveStaleSocket(root, "daemon.sock"));
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    HeldByChild server([&] { return ::unlink(path.c_str()) == 0 && serve(root, "daemon.sock", SOCK_STREAM); });
    ASSERT_TRUE(server.ready());
    EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(KeepReason::inUse));
    EXPECT_TRUE(exists(path));
}

// Whoever waits in open() for the other end holds no descriptor yet, and a
// probe would wake them: FIFOs stay, whatever their age.
TEST_F(Evidence, FifosStay)
{
    const std::string idle = in("idle.fifo");
    const std::string awaited = in("awaited.fifo");
    ASSERT_EQ(::mkfifo(idle.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(awaited.c_str(), 0600), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::open(awaited.c_str(), O_RDONLY);
        ::_exit(0);
    }
    ServicesAt later(24h * 30);
    const auto deletesNow = os.prepareDeletes();
    const auto deletesLater = later.prepareDeletes({.minimumAge = std::chrono::hours(24 * 7)});
    ASSERT_TRUE(deletesNow && deletesLater);
    for (Deletes *deletes : {deletesNow.get(), deletesLater.get()}) {
        for (const std::string &path : {idle, awaited}) {
            EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(KeepReason::fifo)) << path;
        }
    }
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
    EXPECT_TRUE(exists(idle));
    EXPECT_TRUE(exists(awaited));
}

// A watch holds no descriptor on the folder it watches; removing the folder
// would end the watch without a word to the watcher. Judged past the grace
// for folders changed lately, which an ordinary user's clean gives too.
TEST_F(Evidence, AWatchedFolderStaysUntilTheWatchEnds)
{
    PastHiddenUseGrace<LinuxOsServices> services;
    const std::string spool = scratch.makeDir("tmp/spool");
    const std::string file = scratch.makeFile("tmp/spool/watched.txt");
    HeldByChild watcher([&] {
        const int watches = ::inotify_init1(IN_CLOEXEC);
        return watches >= 0 && ::inotify_add_watch(watches, spool.c_str(), IN_CREATE) >= 0 &&
               ::inotify_add_watch(watches, file.c_str(), IN_MODIFY) >= 0;
    });
    ASSERT_TRUE(watcher.ready());
    auto deletes = services.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(file), Removal::keptFor(KeepReason::inUse));
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_EQ(deletes->removeFolder(spool), Removal::keptFor(KeepReason::inUse));
    EXPECT_TRUE(exists(spool));

    watcher.release();
    deletes = services.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_TRUE(deletes->removeFolder(spool));
}

// An entry is as young as the newest of its times, a folder's access time
// aside: listing a folder sets it. Told against a clock the test sets.
TEST_F(Evidence, TheMinimumAgeCountsEveryChange)
{
    const auto longAgo = std::chrono::system_clock::now() - 24h * 365 * 2;
    const timespec old{std::chrono::system_clock::to_time_t(longAgo), 0};
    const struct {
        const char *name;
        bool folder;
        bool oldTimes;  // access and change times set back, as cp -p, tar and rsync -a do
    } cases[] = {
        {"copied-with-times.txt", false, true},
        {"new.txt", false, false},
        {"made-by-mktemp", true, false},
        {"folder-with-old-times", true, true},
    };
    for (const auto &c : cases) {
        const std::string path = c.folder ? scratch.makeDir(std::string("tmp/") + c.name)
                                          : scratch.makeFile(std::string("tmp/") + c.name, 4);
        const timespec times[2] = {c.oldTimes ? old : timespec{0, UTIME_NOW}, c.oldTimes ? old : timespec{0, UTIME_NOW}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    const DeleteRules week{.minimumAge = std::chrono::hours(24 * 7)};
    const auto deletesNow = os.prepareDeletes(week);
    ASSERT_TRUE(deletesNow);
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        EXPECT_EQ(c.folder ? deletesNow->removeFolder(path) : deletesNow->deleteFile(path),
                  Removal::keptFor(KeepReason::tooYoung))
            << c.name;
    }
    ServicesAt weekAndADayLater(24h * 8);
    const auto deletesLater = weekAndADayLater.prepareDeletes(week);
    ASSERT_TRUE(deletesLater);
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        EXPECT_TRUE(c.folder ? deletesLater->removeFolder(path) : deletesLater->deleteFile(path)) << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
    }
}

// As an ordinary user, with root's processes out of sight: root works in the
// user's folder, holds the user's FIFO and appends to the user's write-only
// log. Only what a lease vouches for goes, a folder unchanged for the grace
// period, and links, which nobody holds open, unless they are live locks.
TEST_F(Evidence, OutOfSightProcessesKeepWhatNoLeaseVouchesFor)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "running as an ordinary user beside root's processes needs root";
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    const std::string work = scratch.makeDir("tmp/work");
    const std::string idle = scratch.makeDir("tmp/idle");
    const std::string log = scratch.makeFile("tmp/build.log", 5);
    const std::string freeLog = scratch.makeFile("tmp/old.log", 7);
    const std::string fifo = in("jobs.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {log, freeLog})
        ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    HeldByChild sudoMake([&] {
        return ::chdir(work.c_str()) == 0 && ::open(fifo.c_str(), O_RDWR) >= 0 &&
               ::open(log.c_str(), O_WRONLY | O_APPEND) >= 0;
    });
    ASSERT_TRUE(sudoMake.ready());
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string link = in("hostname"), lockLink = in(".#Makefile");
    ASSERT_EQ(::symlink("/etc/hostname", link.c_str()), 0);
    ASSERT_EQ(::symlink(("ann@" + std::string(host) + "." + std::to_string(sudoMake.pid())).c_str(), lockLink.c_str()),
              0);
    for (const std::string &path : {root, work, idle, log, freeLog, fifo, link, lockLink})
        ASSERT_TRUE(giveTo(path, kUser)) << path;

    const int status = exitStatusAsUser(kUser, [&] {
        constexpr int kNoDeletes = 256;
        int wrong = 0;
        LinuxOsServices now;
        const auto deletesNow = now.prepareDeletes();
        if (!deletesNow)
            return kNoDeletes;
        wrong |= deletesNow->removeFolder(work) != Removal::keptFor(KeepReason::hiddenUse) ? 1 : 0;
        wrong |= deletesNow->removeFolder(idle) != Removal::keptFor(KeepReason::hiddenUse) ? 2 : 0;
        wrong |= deletesNow->deleteFile(fifo) != Removal::keptFor(KeepReason::fifo) ? 4 : 0;
        wrong |= deletesNow->deleteFile(log) != Removal::keptFor(KeepReason::inUse) ? 8 : 0;
        // Leased through a write-only descriptor: the owner may not read it.
        wrong |= deletesNow->deleteFile(freeLog).freed != 7U ? 16 : 0;
        wrong |= deletesNow->deleteFile(link) ? 0 : 32;
        wrong |= deletesNow->deleteFile(lockLink) != Removal::keptFor(KeepReason::liveLock) ? 64 : 0;
        // Unchanged for longer than the grace period, with no minimum age.
        ServicesAt later(kHiddenUseGrace + 1min);
        const auto deletesLater = later.prepareDeletes();
        if (!deletesLater)
            return kNoDeletes;
        wrong |= deletesLater->removeFolder(idle) ? 0 : 128;
        return wrong;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(work));
    EXPECT_TRUE(exists(fifo));
    EXPECT_TRUE(exists(log));
    EXPECT_TRUE(exists(lockLink));
    EXPECT_FALSE(exists(freeLog));
    EXPECT_FALSE(exists(idle));
    EXPECT_FALSE(exists(link));
}

// As an ordinary user, who never sees root's processes: a folder the clean
// has just emptied changed within the grace, and one of them may be working
// in it, so it stays; judged against a clock past the grace, it goes. A dry
// run promises the same and changes nothing.
TEST_F(Evidence, AnEmptiedFolderStaysForTheGraceWhileSomeProcessesAreOutOfSight)
{
    constexpr int kEveryProcessInSight = 78;
    const std::string folder = scratch.makeDir("tmp/build");
    const std::string file = scratch.makeFile("tmp/build/main.o", 3);
    const auto clean = [&] {
        if (InUseFiles::takePicture(root).seesEveryProcess())
            return kEveryProcessInSight;
        int wrong = 0;
        for (const bool dryRun : {true, false}) {
            constexpr int kNoDeletes = 32;
            const DeleteRules rules{.dryRun = dryRun};
            LinuxOsServices now;
            const auto deletesNow = now.prepareDeletes(rules);
            if (!deletesNow)
                return kNoDeletes;
            wrong |= deletesNow->deleteFile(file).freed != 3U ? 1 : 0;
            wrong |= deletesNow->removeFolder(folder) != Removal::keptFor(KeepReason::hiddenUse) ? 2 : 0;
            PastHiddenUseGrace<LinuxOsServices> later;
            const auto deletesLater = later.prepareDeletes(rules);
            if (!deletesLater)
                return kNoDeletes;
            // A dry run promises the folder once it has judged that the file would go.
            if (dryRun)
                wrong |= deletesLater->deleteFile(file).freed != 3U ? 4 : 0;
            wrong |= deletesLater->removeFolder(folder) != Removal::went(0) ? 8 : 0;
            wrong |= exists(folder) != dryRun || exists(file) != dryRun ? 16 : 0;
        }
        return wrong;
    };
    int status = 0;
    if (canSwitchUser()) {
        ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
        for (const std::string &path : {root, folder, file})
            ASSERT_TRUE(giveTo(path, kUser)) << path;
        status = exitStatusAsUser(kUser, clean);
    } else {
        status = clean();
    }
    if (status == kEveryProcessInSight)
        GTEST_SKIP() << "every process is in sight here: no folder is kept for one out of sight";
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exists(folder));
}

// Neither Scan's listing nor a dry run may make an entry look recently used,
// for our own later clean or systemd-tmpfiles': the dry run then promises
// exactly what the clean does.
TEST_F(Evidence, ADryRunTouchesNoAccessTimeAndPromisesWhatTheCleanDoes)
{
    const std::string spool = scratch.makeDir("tmp/spool");
    const std::string pidFile = scratch.makeFile("tmp/spool/stale.pid");
    std::ofstream(pidFile) << endedProcessId() << "\n";
    const std::string data = scratch.makeFile("tmp/spool/data.bin", 3);
    const std::string control = scratch.makeFile("outside/control", 1);
    const timespec tenDaysAgo{::time(nullptr) - 10 * 24 * 3600, 0};
    const timespec times[2] = {tenDaysAgo, tenDaysAgo};
    for (const std::string &path : {pidFile, data, spool, control})
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    const auto accessed = [](const std::string &path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return std::pair(status.st_atim.tv_sec, status.st_atim.tv_nsec);
    };
    char byte = 0;
    const int opened = ::open(control.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::read(opened, &byte, 1), 1);
    ::close(opened);
    if (accessed(control).first == tenDaysAgo.tv_sec)
        GTEST_SKIP() << "this file system does not record access times";

    const std::vector<std::string> entries{pidFile, data, spool};
    std::vector<std::pair<std::int64_t, long>> before;
    for (const std::string &path : entries)
        before.push_back(accessed(path));
    int listed = 0;
    enumeratePathSubfolders(os, root + "/", [&](std::string_view) { ++listed; });
    enumeratePath(os, spool + "/", "*", kAllAttributes, [&](const DirEntry &) { ++listed; });
    EXPECT_EQ(listed, 3);  // spool, then its two files
    // Two days old by the clock, for the minimum age, status changes included.
    const DeleteRules dryRun{.minimumAge = std::chrono::hours(48), .dryRun = true};
    ServicesAt dry(24h * 3);
    const auto dryDeletes = dry.prepareDeletes(dryRun);
    ASSERT_TRUE(dryDeletes);
    const std::vector<std::optional<std::uint64_t>> promised{dryDeletes->deleteFile(pidFile).freed,
                                                             dryDeletes->deleteFile(data).freed};
    // Emptied of both, the folder would go too; nothing went.
    EXPECT_EQ(dryDeletes->removeFolder(spool), Removal::went(0));
    EXPECT_TRUE(exists(spool));
    EXPECT_TRUE(exists(data));
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(accessed(entries[i]), before[i]) << entries[i];

    ServicesAt real(24h * 3);
    const auto realDeletes = real.prepareDeletes({.minimumAge = std::chrono::hours(48)});
    ASSERT_TRUE(realDeletes);
    EXPECT_EQ(promised[0], realDeletes->deleteFile(pidFile).freed);
    EXPECT_EQ(promised[1], realDeletes->deleteFile(data).freed);
    struct stat pidStatus {};
    EXPECT_EQ(promised[1], 3U);
    EXPECT_TRUE(promised[0].has_value());
    EXPECT_NE(::stat(pidFile.c_str(), &pidStatus), 0);
    EXPECT_EQ(realDeletes->removeFolder(spool), Removal::went(0));
}

// A dry run promises a folder only where every entry in it would go: one that
// would keep a file, or holds an entry the clean never saw, stays.
TEST_F(Evidence, ADryRunPromisesOnlyTheFoldersItWouldEmpty)
{
    const std::string emptied = scratch.makeDir("tmp/emptied");
    const std::string nested = scratch.makeDir("tmp/emptied/nested");
    const std::string old = scratch.makeFile("tmp/emptied/nested/old", 2);
    const std::string keeping = scratch.makeDir("tmp/keeping");
    const std::string kept = scratch.makeFile("tmp/keeping/kept.lock", 1);
    const std::string unseen = scratch.makeDir("tmp/unseen");
    scratch.makeFile("tmp/unseen/made-later", 1);
    std::ofstream(kept) << ::getpid() << "\n";
    ServicesAt dry(24h * 3);
    const auto deletes = dry.prepareDeletes({.minimumAge = std::chrono::hours(48), .dryRun = true});
    ASSERT_TRUE(deletes);
    EXPECT_TRUE(deletes->deleteFile(old));
    EXPECT_EQ(deletes->deleteFile(kept), Removal::keptFor(KeepReason::liveLock));
    EXPECT_EQ(deletes->removeFolder(nested), Removal::went(0));
    EXPECT_EQ(deletes->removeFolder(emptied), Removal::went(0)) << "emptied of a folder that would go";
    EXPECT_FALSE(deletes->removeFolder(keeping));
    EXPECT_FALSE(deletes->removeFolder(unseen));
    for (const std::string &path : {emptied, nested, old, keeping, kept, unseen})
        EXPECT_TRUE(exists(path)) << path;
}

constexpr int kCannotMount = 77;

// Runs `body` in a child with a mount namespace of its own, in which `make`
// (a shell command) has made and mounted a file system image at `mountPoint`
// and `folder` (0700) has been made below it. kCannotMount when it cannot.
int inMountedImage(const std::string &make, const std::string &mountPoint, const std::string &folder,
                   const std::function<int()> &body)
{
    return exitStatusInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            std::system(make.c_str()) != 0 || ::mkdir(folder.c_str(), 0700) != 0)
            return kCannotMount;
        ScopedTmpdir tmpdir(folder);
        const int status = body();
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        return status;
    });
}

// A stream socket bound to `name` in `folder`, listening when asked; invalid
// when it cannot be had. It takes connections without waiting for them.
UniqueFd boundSocket(const std::string &folder, const std::string &name, bool listening)
{
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    // By a name relative to the folder, which a long path to it cannot spoil.
    if (!sock || ::chdir(folder.c_str()) != 0 ||
        ::bind(sock.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        (listening && ::listen(sock.get(), 1) != 0))
        return {};
    return sock;
}

// A client that bound an address of its own in `folder` and is connected to
// a server with an abstract address, which no file stands for. Both stay
// open until the calling process ends.
bool connectedClient(const std::string &folder, const std::string &name)
{
    UniqueFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string abstract = "belmarin-test-" + std::to_string(::getpid());
    std::memcpy(address.sun_path + 1, abstract.data(), abstract.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());
    if (!server || ::bind(server.get(), reinterpret_cast<const sockaddr *>(&address), length) != 0 ||
        ::listen(server.get(), 1) != 0)
        return false;
    UniqueFd client = boundSocket(folder, name, false);
    const bool connected = client && (::connect(client.get(), reinterpret_cast<const sockaddr *>(&address), length) == 0 ||
                                      errno == EINPROGRESS);
    server.release();
    client.release();
    return connected;
}

// How many of the sockets in `folder` are judged wrongly, each named on
// stderr: sockets bound by anyone (a listening server, a server between
// bind() and listen(), a client with an address of its own) are kept as in
// use, the listening one without a connection reaching it; a socket file
// whose server has ended goes.
int wrongSocketJudgements(const std::string &folder)
{
    if (!leaveStaleSocket(folder, "stale.sock"))
        return 100;
    const UniqueFd listening = boundSocket(folder, "listening.sock", true);
    // The child keeps what it bound until it ends.
    HeldByChild others([&] {
        return boundSocket(folder, "not-yet-listening.sock", false).release() >= 0 &&
               connectedClient(folder, "client.sock");
    });
    if (!listening || !others.ready())
        return 101;
    LinuxOsServices services;
    const auto deletes = services.prepareDeletes();
    if (!deletes)
        return 102;
    int wrong = 0;
    const auto expect = [&](bool right, const char *what) {
        if (!right) {
            std::fprintf(stderr, "%s\n", what);
            ++wrong;
        }
    };
    for (const char *name : {"listening.sock", "not-yet-listening.sock", "client.sock"})
        expect(deletes->deleteFile(folder + "/" + name) == Removal::keptFor(KeepReason::inUse), name);
    expect(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC) < 0 && errno == EAGAIN,
           "a connection reached the listening server");
    struct stat left {};
    expect(deletes->deleteFile(folder + "/stale.sock").freed == 0U &&
               ::lstat((folder + "/stale.sock").c_str(), &left) != 0,
           "stale.sock");
    return wrong;
}

// On btrfs the socket table names the file system's device, where stat gives
// the subvolume's: the table's sockets are matched by inode, so that none is
// left to a connection asked of it.
TEST(BtrfsSubvolume, BoundSocketsAreKeptWithoutAConnection)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a btrfs image needs root";
    if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mkfs.btrfs is not installed (btrfs-progs)";
    ScratchDir scratch;
    const std::string image = scratch / "btrfs.img";
    const std::string mountPoint = scratch.makeDir("mnt");
    const std::string folder = mountPoint + "/volume/temp";
    const std::string make = "truncate -s 128M '" + image + "' && mkfs.btrfs -q '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mountPoint +
                             "' && btrfs -q subvolume create '" + mountPoint + "/volume' >/dev/null";
    const int status = inMountedImage(make, mountPoint, folder, [&] { return wrongSocketJudgements(folder); });
    if (status == kCannotMount)
        GTEST_SKIP() << "no btrfs file system can be made and mounted here";
    EXPECT_EQ(status, 0);
}

// ext4 gives a deleted file's inode number to the next file made. A picture
// that saw another program hold the old file must not keep the new one.
TEST(InodeUsedAgain, AFileMadeAfterThePictureIsNotTheFileItSaw)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting an ext4 image needs root";
    ScratchDir scratch;
    const std::string image = scratch / "ext4.img";
    const std::string mountPoint = scratch.makeDir("mnt");
    const std::string folder = mountPoint + "/temp";
    constexpr int numberNotUsedAgain = 78;
    const auto writeFile = [](const std::string &path, const char *text) {
        std::ofstream out(path);
        return static_cast<bool>(out << text << std::flush);
    };
    // Births are stamped from the coarse clock, and one made in the tick a
    // picture begins in may be newer than the picture: the clean takes its
    // one new picture a second for it. The held file is made a tick before,
    // so that this picture is left for the file made after.
    const auto waitForTheTickAfterBirthOf = [](const std::string &path) {
        struct statx status {};
        if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_BTIME))
            return false;
        for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0; ::sched_yield()) {
            if (BirthTime(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec)) >
                BirthTime(status.stx_btime.tv_sec, status.stx_btime.tv_nsec))
                return true;
        }
        return false;
    };
    const std::string make = "truncate -s 32M '" + image + "' && mkfs.ext4 -q -I 256 '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mountPoint + "'";
    const int status = inMountedImage(make, mountPoint, folder, [&] {
        const std::string held = folder + "/held.bin";
        const std::string made = folder + "/made-later.bin";
        if (!writeFile(held, "old") || !waitForTheTickAfterBirthOf(held))
            return 1;
        HeldByChild holder([&] { return ::open(held.c_str(), O_RDONLY | O_CLOEXEC) >= 0; });
        if (!holder.ready())
            return 2;
        LinuxOsServices services;
        const auto deletes = services.prepareDeletes();
        if (!deletes)
            return 16;
        int wrong = deletes->deleteFile(held) != Removal::keptFor(KeepReason::inUse) ? 4 : 0;
        struct stat heldStatus {};
        struct stat madeStatus {};
        holder.release();
        if (::stat(held.c_str(), &heldStatus) != 0 || ::unlink(held.c_str()) != 0 || !writeFile(made, "new!") ||
            ::stat(made.c_str(), &madeStatus) != 0)
            return 3;
        if (madeStatus.st_ino != heldStatus.st_ino)
            return numberNotUsedAgain;
        wrong |= deletes->deleteFile(made).freed == std::optional<std::uint64_t>(4) ? 0 : 8;
        return wrong;
    });
    if (status == kCannotMount)
        GTEST_SKIP() << "no ext4 file system can be made and mounted here";
    if (status == numberNotUsedAgain)
        GTEST_SKIP() << "the file system gave the new file a new inode number";
    EXPECT_EQ(status, 0);
}

// True while the kernel breaks a lease on the file numbered `inode`: it has
// signalled the lease's holder by then.
bool leaseBreaking(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    const std::string number = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("BREAKING") != std::string::npos && line.find(number) != std::string::npos)
            return true;
    return false;
}

// Another program that opens a file while the clean holds its lease breaks
// the lease, and the kernel signals the clean: the signal must not end it,
// and the other program gets the file once the lease is let go.
TEST_F(Evidence, ABrokenLeaseEndsNeitherTheCleanNorTheOpen)
{
    const std::string path = scratch.makeFile("tmp/leased", 5);
    const int status = exitStatusInChild([&] {
        const UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat fileStatus {};
        if (!folder || ::stat(path.c_str(), &fileStatus) != 0)
            return 1;
        // The other program starts before the lease is taken, so that it
        // shares no descriptor with it, and opens the file when told.
        int ends[2];
        if (::pipe(ends) != 0)
            return 1;
        UniqueFd readEnd(ends[0]);
        UniqueFd writeEnd(ends[1]);
        const pid_t opener = ::fork();
        if (opener == 0) {
            char byte = 0;
            writeEnd.reset();
            ::_exit(::read(readEnd.get(), &byte, 1) == 1 && ::open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1);
        }
        readEnd.reset();
        std::optional<FileLease> lease(std::in_place, folder.get(), "leased", fileStatus);
        const bool held = lease->state() == FileLease::State::held;
        if (::write(writeEnd.get(), "g", 1) != 1)
            return 1;
        writeEnd.reset();
        // Polled, not timed: the open waits for the lease however long this takes.
        bool breaking = false;
        for (int tries = 0; tries < 4000 && !breaking; ++tries) {
            breaking = leaseBreaking(fileStatus.st_ino);
            if (!breaking)
                std::this_thread::sleep_for(5ms);
        }
        lease.reset();
        int openerStatus = 0;
        if (::waitpid(opener, &openerStatus, 0) != opener || !WIFEXITED(openerStatus) ||
            WEXITSTATUS(openerStatus) != 0)
            return 3;
        return !held ? 2 : breaking ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
}

// On an overlay whose layers lie on file systems of their own, stat gives an
// upper file the upper layer's device, where the socket table names the
// overlay's: sockets there are matched by inode too.
TEST(OverlaySockets, BoundSocketsAreKeptWithoutAConnection)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting an overlay needs root";
    ScratchDir scratch;
    const std::string mountPoint = scratch.makeDir("mnt");
    const std::string folder = mountPoint + "/merged/temp";
    const std::string make = "mount -t tmpfs tmpfs '" + mountPoint + "' && cd '" + mountPoint +
                             "' && mkdir lower upper merged && mount -t tmpfs tmpfs lower && mount -t tmpfs tmpfs upper"
                             " && mkdir upper/data upper/work && mount -t overlay overlay -o lowerdir=lower,"
                             "upperdir=upper/data,workdir=upper/work,xino=off merged";
    const int status = inMountedImage(make, mountPoint, folder, [&] { return wrongSocketJudgements(folder); });
    if (status == kCannotMount)
        GTEST_SKIP() << "no overlay with layers of their own can be mounted here";
    EXPECT_EQ(status, 0);
}

// Where stat and the socket table agree on the device, the same holds
// without a mount of its own, as root and as an ordinary user.
TEST(BoundSockets, KeptWithoutAConnectionWhereTheDevicesAgree)
{
    ScratchDir scratch;
    const std::string folder = scratch.makeDir("temp");
    const ScopedTmpdir tmpdir(folder);
    // In a child: the sockets are bound from within the folder.
    EXPECT_EQ(exitStatusInChild([&] { return wrongSocketJudgements(folder); }), 0);
}

}  // namespace
}  // namespace belmarin::test
