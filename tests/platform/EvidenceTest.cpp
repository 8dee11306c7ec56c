// An entry goes only on evidence, taken at the delete, that nobody uses it:
// a refused connection for a socket, a lease for a file, and for anything
// else a full sight of the processes or an age past the minimum. FIFOs, and
// folders an inotify watch or an unseen process may use, stay.
#include "tests/platform/ChildProcess.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/TempFolderFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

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
        os.prepareDeletes();
        EXPECT_FALSE(os.deleteFile(path)) << c.name;
        EXPECT_EQ(os.whyKept(), KeepReason::inUse) << c.name;
        EXPECT_TRUE(exists(path)) << c.name;

        server.release();
        os.prepareDeletes();
        EXPECT_EQ(os.deleteFile(path), 0U) << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
    }
}

// A daemon restarting puts a live socket where a stale one was, after the
// picture was taken: the connection asked at the delete sees it.
TEST_F(Evidence, ASocketTakenOverAfterThePictureIsKept)
{
    const std::string path = in("daemon.sock");
    ASSERT_TRUE(leaveStaleSocket(root, "daemon.sock"));
    os.prepareDeletes();
    HeldByChild server([&] { return ::unlink(path.c_str()) == 0 && serve(root, "daemon.sock", SOCK_STREAM); });
    ASSERT_TRUE(server.ready());
    EXPECT_FALSE(os.deleteFile(path));
    EXPECT_EQ(os.whyKept(), KeepReason::inUse);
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
    os.prepareDeletes();
    later.prepareDeletes({.minimumAge = std::chrono::hours(24 * 7)});
    for (PosixOsServices *services : {&os, static_cast<PosixOsServices *>(&later)}) {
        for (const std::string &path : {idle, awaited}) {
            EXPECT_FALSE(services->deleteFile(path)) << path;
            EXPECT_EQ(services->whyKept(), KeepReason::fifo) << path;
        }
    }
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
    EXPECT_TRUE(exists(idle));
    EXPECT_TRUE(exists(awaited));
}

// A watch holds no descriptor on the folder it watches; removing the folder
// would end the watch without a word to the watcher.
TEST_F(Evidence, AWatchedFolderStaysUntilTheWatchEnds)
{
    const std::string spool = scratch.makeDir("tmp/spool");
    const std::string file = scratch.makeFile("tmp/spool/watched.txt");
    HeldByChild watcher([&] {
        const int watches = ::inotify_init1(IN_CLOEXEC);
        return watches >= 0 && ::inotify_add_watch(watches, spool.c_str(), IN_CREATE) >= 0 &&
               ::inotify_add_watch(watches, file.c_str(), IN_MODIFY) >= 0;
    });
    ASSERT_TRUE(watcher.ready());
    os.prepareDeletes();
    EXPECT_FALSE(os.deleteFile(file));
    EXPECT_EQ(os.whyKept(), KeepReason::inUse);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_FALSE(os.removeFolder(spool));
    EXPECT_EQ(os.whyKept(), KeepReason::inUse);
    EXPECT_TRUE(exists(spool));

    watcher.release();
    os.prepareDeletes();
    EXPECT_TRUE(os.removeFolder(spool));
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
    os.prepareDeletes(week);
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        EXPECT_FALSE(c.folder ? os.removeFolder(path) : os.deleteFile(path).has_value()) << c.name;
        EXPECT_EQ(os.whyKept(), KeepReason::tooYoung) << c.name;
    }
    ServicesAt weekAndADayLater(24h * 8);
    weekAndADayLater.prepareDeletes(week);
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        EXPECT_TRUE(c.folder ? weekAndADayLater.removeFolder(path) : weekAndADayLater.deleteFile(path).has_value())
            << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
    }
}

// As an ordinary user, with root's processes out of sight: root works in the
// user's folder, holds the user's FIFO and appends to the user's write-only
// log. Only what a lease vouches for goes, and a folder unchanged for the
// minimum age.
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
    for (const std::string &path : {root, work, idle, log, freeLog, fifo})
        ASSERT_TRUE(giveTo(path, kUser)) << path;
    HeldByChild sudoMake([&] {
        return ::chdir(work.c_str()) == 0 && ::open(fifo.c_str(), O_RDWR) >= 0 &&
               ::open(log.c_str(), O_WRONLY | O_APPEND) >= 0;
    });
    ASSERT_TRUE(sudoMake.ready());

    const int status = exitStatusAsUser(kUser, [&] {
        int wrong = 0;
        PosixOsServices now;
        now.prepareDeletes();
        wrong |= now.removeFolder(work) || now.whyKept() != KeepReason::hiddenUse ? 1 : 0;
        wrong |= now.removeFolder(idle) || now.whyKept() != KeepReason::hiddenUse ? 2 : 0;
        wrong |= now.deleteFile(fifo) || now.whyKept() != KeepReason::fifo ? 4 : 0;
        wrong |= now.deleteFile(log) || now.whyKept() != KeepReason::inUse ? 8 : 0;
        // Leased through a write-only descriptor: the owner may not read it.
        wrong |= now.deleteFile(freeLog) != 7U ? 16 : 0;
        ServicesAt later(24h * 8);
        later.prepareDeletes({.minimumAge = std::chrono::hours(24 * 7)});
        wrong |= later.removeFolder(idle) ? 0 : 32;
        return wrong;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(work));
    EXPECT_TRUE(exists(fifo));
    EXPECT_TRUE(exists(log));
    EXPECT_FALSE(exists(freeLog));
    EXPECT_FALSE(exists(idle));
}

}  // namespace
}  // namespace belmarin::test
