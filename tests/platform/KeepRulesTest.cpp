// What a running system still needs is kept, and goes once it is stale: lock
// files of live processes, files a live process names in its environment,
// working folders, the system's own exclusions and the standing entries.
#include "tests/platform/ChildProcess.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/PictureJudge.h"
#include "tests/platform/RunningProgram.h"
#include "tests/platform/TempFolderFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

// Fixture for the keep rules: each check asks a freshly prepared set of deletes about one path, so
// every judgment sees the processes and files as they are at that moment, not as an earlier case
// left them.
class KeepRules : public TempFolderTest {
protected:
    // Takes a fresh picture, deletes `path` through the services and tells
    // why it stayed (KeepReason::none when it went).
    static KeepReason deleteAndTellWhy(OsServices &services, const std::string &path)
    {
        // A missing picture fails the test and returns unknownUse, which no case below expects, so
        // the caller's own EXPECT_EQ fails too instead of passing by chance.
        const auto deletes = services.prepareDeletes();
        if (!deletes) {
            ADD_FAILURE() << "no picture of what is in use could be taken";
            return KeepReason::unknownUse;
        }
        const Removal removal = deletes->deleteFile(path);
        // A removal reports freed space exactly when the path is gone afterwards; this ties the
        // reason returned to what really happened on disk.
        EXPECT_EQ(removal.freed.has_value(), !exists(path)) << path;
        return removal.kept;
    }
    // Uses the fixture's own services, which read the system's default sources; the tmpfiles test
    // passes its own services instead.
    KeepReason deleteAndTellWhy(const std::string &path) { return deleteAndTellWhy(os, path); }

    std::string write(std::string_view relative, const std::string &text)
    {
        // The "tmp/" prefix puts the file where in() points, so a name written here can later be
        // judged again through in(name).
        const std::string path = scratch.makeFile("tmp/" + std::string(relative));
        // The unnamed stream is flushed and closed at the end of this statement, so the text is on
        // disk before any picture reads it.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(KeepRules, LockFileStaysWhileTheProcessItNamesRuns)
{
    // An empty environment list: this program is used only for a process id that stays alive until
    // stop().
    RunningProgram server({});
    ASSERT_TRUE(server.running());
    const std::string live = std::to_string(server.pid());
    // Each lock kind below is tried with both ids; only the live one may keep a lock.
    const std::string ended = std::to_string(endedProcessId());
    // A lock is kept only for a lock-like name whose first line holds nothing but the live id,
    // with blanks allowed around it. So "notes.txt" holding the live id goes, "trailing.lock" goes
    // because of the "x", and "second-line.pid" goes because its first line is empty.
    const struct {
        const char *name;
        std::string text;
        KeepReason expected;
    } cases[] = {
        {".X99-lock", "      " + live + "\n", KeepReason::liveLock},
        {".X98-lock", "      " + ended + "\n", KeepReason::none},
        {".s.PGSQL.5432.lock", live + "\n/var/run/postgresql\n5432001 42\n", KeepReason::liveLock},
        {".s.PGSQL.5433.lock", ended + "\n/var/run/postgresql\n", KeepReason::none},
        {"server.PID", live, KeepReason::liveLock},
        {"session.lck", "\t" + live + " \n", KeepReason::liveLock},
        {"notes.txt", live + "\n", KeepReason::none},
        {"trailing.lock", live + "x\n", KeepReason::none},
        {"second-line.pid", "\n" + live + "\n", KeepReason::none},
        {"empty.lock", "", KeepReason::none},
        // 0 and -1 would ask kill() about a whole group or every process.
        {"zero.pid", "0\n", KeepReason::none},
        {"minus-one.pid", "-1\n", KeepReason::none},
        {"huge.pid", "99999999999999999999\n", KeepReason::none},
    };
    // Each case is written and judged on its own, with a fresh picture per judgment.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        EXPECT_EQ(deleteAndTellWhy(path), c.expected);
    }
    // The same file that was kept while the server ran must go once it stops, so the keep follows
    // the process and not the name.
    const std::string kept = in(".X99-lock");
    server.stop();
    EXPECT_EQ(deleteAndTellWhy(kept), KeepReason::none);
}

// Programs that lock in one atomic step write the holder into a symbolic
// link: editors beside the file they edit, version control in its working
// copy, browsers in their profile. Such a link stays while the process it
// names runs on this machine since its last boot; any other link goes.
TEST_F(KeepRules, LockLinkStaysWhileTheProcessItNamesRunsHere)
{
    RunningProgram server({});
    ASSERT_TRUE(server.running());
    const std::string live = std::to_string(server.pid());
    const std::string ended = std::to_string(endedProcessId());
    // The array starts zeroed and one byte is held back, so the name stays terminated even if
    // gethostname cuts it short.
    std::array<char, 256> hostName{};
    ASSERT_EQ(::gethostname(hostName.data(), hostName.size() - 1), 0);
    const std::string host = hostName.data();
    // Boot time in seconds is the number after the "btime" word in /proc/stat; the loop skips
    // every word up to it.
    std::ifstream stat("/proc/stat");
    std::string word;
    long long booted = -1;
    while (stat >> word)
        if (word == "btime" && stat >> booted)
            break;
    // Without a boot time the ":<boot>" cases could not be built.
    ASSERT_GT(booted, 0);
    const std::string boot = std::to_string(booted);
    // A stamp one year before this boot names a process from an earlier boot, whose id may since
    // have been reused.
    const std::string lastYear = std::to_string(booted - 365 * 24 * 3600);
    // A target names a host and a process id, optionally with a boot stamp. It is kept only if the
    // host is this machine, the id is live and any stamp is this boot: ".#far.txt" names another
    // host and goes, ".#draft.txt" has no stamp and stays.
    const struct {
        const char *name;
        std::string target;
        KeepReason expected;
    } cases[] = {
        {".#notes.txt", "ann@" + host + "." + live + ":" + boot, KeepReason::liveLock},
        {".#draft.txt", "ann@" + host + "." + live, KeepReason::liveLock},
        {".#old.txt", "ann@" + host + "." + live + ":" + lastYear, KeepReason::none},
        {".#gone.txt", "ann@" + host + "." + ended + ":" + boot, KeepReason::none},
        {".#far.txt", "ann@elsewhere.example." + live + ":" + boot, KeepReason::none},
        {"wlock", host + ":" + live, KeepReason::liveLock},
        {"store-lock", host + "/4026531836:" + live, KeepReason::liveLock},
        {"stale-wlock", host + ":" + ended, KeepReason::none},
        {"lock", "127.0.1.1:+" + live, KeepReason::liveLock},
        {"stale-lock", "127.0.1.1:+" + ended, KeepReason::none},
        {"hostname-link", "/etc/hostname", KeepReason::none},
        {"zero-lock", host + ":0", KeepReason::none},
        {"minus-lock", host + ":-1", KeepReason::none},
        {"huge-lock", host + ":99999999999999999999", KeepReason::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = in(c.name);
        // symlink stores the target text as given without checking it, so every target here is
        // pure data for the judge to parse.
        ASSERT_EQ(::symlink(c.target.c_str(), path.c_str()), 0);
        EXPECT_EQ(deleteAndTellWhy(path), c.expected);
    }
    // Kept while the server ran and gone once it stops.
    const std::string kept = in("wlock");
    server.stop();
    EXPECT_EQ(deleteAndTellWhy(kept), KeepReason::none);
}

TEST_F(KeepRules, OnlyARegularLockFileIsRead)
{
    RunningProgram server({});
    ASSERT_TRUE(server.running());
    // The target lies outside the judged folder and holds a live id, so only following the link
    // could make it count.
    const std::string target = scratch.makeFile("outside/real.lock");
    std::ofstream(target) << server.pid() << "\n";
    const std::string link = in("link.lock");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Opening a FIFO for reading would wait for a writer.
    const std::string fifo = in("fifo.lock");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The link goes even though its target names a live process, because only a regular file is
    // read as a lock.
    EXPECT_EQ(deleteAndTellWhy(link), KeepReason::none);
    // Kept as a FIFO, whatever it names: never opened to be read.
    EXPECT_EQ(deleteAndTellWhy(fifo), KeepReason::fifo);
    // Deleting the link removes the link alone; the file it points to stays.
    EXPECT_TRUE(exists(target));
}

TEST_F(KeepRules, FilesARunningProgramNamesStayUntilItEnds)
{
    // The sizes given to makeFile give these files content, so the check on freed space has
    // something to measure.
    const std::string cookie = scratch.makeFile("tmp/xauth-cookie", 50);
    const std::string ice = scratch.makeFile("tmp/.ICEauthority", 10);
    // Not a default cache's name, which a running user's process keeps anyway.
    const std::string tickets = scratch.makeFile("tmp/krb5cc_session", 10);
    const std::string plainTickets = scratch.makeFile("tmp/krb5cc_plain", 10);
    const std::string keyring = scratch.makeFile("tmp/krb5cc_keyring", 10);
    const std::string unnamed = scratch.makeFile("tmp/unnamed", 10);
    // Both the "FILE:" form and the bare path of KRB5CCNAME name a file; a "KEYRING:" cache names
    // no file, and an unknown variable names nothing to keep.
    RunningProgram session({"XAUTHORITY=" + cookie, "ICEAUTHORITY=" + ice, "KRB5CCNAME=FILE:" + tickets});
    RunningProgram shell({"KRB5CCNAME=" + plainTickets});
    RunningProgram other({"KRB5CCNAME=KEYRING:" + keyring, "UNRELATED=" + unnamed});
    ASSERT_TRUE(session.running() && shell.running() && other.running());

    for (const std::string &path : {cookie, ice, tickets, plainTickets})
        EXPECT_EQ(deleteAndTellWhy(path), KeepReason::inUse) << path;
    // `other` is still running here, yet its keyring and its unrelated variable keep nothing.
    EXPECT_EQ(deleteAndTellWhy(keyring), KeepReason::none);
    EXPECT_EQ(deleteAndTellWhy(unnamed), KeepReason::none);

    // `other` keeps running, which shows the files go because their namers ended, not because
    // every process ended.
    session.stop();
    shell.stop();
    for (const std::string &path : {cookie, ice, tickets, plainTickets})
        EXPECT_EQ(deleteAndTellWhy(path), KeepReason::none) << path;
}

// No environment names a user's default credential cache, "krb5cc_<uid>" or
// "krb5cc_<uid>_<suffix>", yet the user's programs read their tickets there:
// it stays while that user has a process here.
TEST_F(KeepRules, CredentialCachesStayWhileTheirUserHasAProcess)
{
    // Ids no other test runs as, so that a test running alongside cannot lend
    // any of them a process.
    constexpr uid_t kTicketHolder = 61091;
    // Kept apart from kTicketHolder so the logged-out rows never see that user's process.
    constexpr uid_t kLoggedOut = 61092;
    constexpr uid_t kSetUserIdCaller = 61093;
    // Caches named for ids that no process of this test owns until the children below start.
    const std::string holder = "krb5cc_" + std::to_string(kTicketHolder);
    const std::string loggedOut = "krb5cc_" + std::to_string(kLoggedOut);
    const std::string caller = "krb5cc_" + std::to_string(kSetUserIdCaller);
    // This very test is a process of its user's.
    const std::string mine = "krb5cc_" + std::to_string(::geteuid());
    // Only "krb5cc_<uid>" directly below the folder counts, optionally followed by "_" and a
    // non-empty suffix. For example, "krb5cc_0" + mine.substr(7) turns uid 1000 into
    // "krb5cc_01000", whose leading zero keeps it from matching. "mine_" has an empty suffix and
    // goes.
    const struct {
        std::string relative;
        bool folder;
        KeepReason expected;
    } cases[] = {
        {mine, false, KeepReason::inUse},
        {mine + "_Xy12Zw", false, KeepReason::inUse},
        {mine + "_collection", true, KeepReason::inUse},  // a cache collection, with all it holds
        {mine + "_collection/tkt", false, KeepReason::inUse},
        {loggedOut, false, KeepReason::none},
        {loggedOut + "_Xy12Zw", false, KeepReason::none},
        {loggedOut + "_collection", true, KeepReason::none},
        {mine + "_", false, KeepReason::none},
        {mine + "x", false, KeepReason::none},
        {mine + ".bak", false, KeepReason::none},
        {"krb5cc_0" + mine.substr(7), false, KeepReason::none},
        {"krb5cc_99999999999999999999", false, KeepReason::none},
        {"krb5cc_-1", false, KeepReason::none},
        {"krb5cc_4294967295", false, KeepReason::none},  // (uid_t)-1 stands for no user
        {"deeper/" + mine, false, KeepReason::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        // The collection folder's case comes before its "tkt" file's case, so the folder already
        // exists when the file is written into it.
        if (c.folder) {
            scratch.makeDir("tmp/" + c.relative);
            EXPECT_EQ(judgeFolder(root, c.relative), c.expected);
        } else {
            EXPECT_EQ(deleteAndTellWhy(write(c.relative, "tickets")), c.expected);
        }
    }

    // The rows above need no privilege; only the next ones need processes of other users.
    if (!canSwitchUser())
        GTEST_SKIP() << "a process of another user's needs root";
    // One user's session, and another's set-user-id program such as su, which
    // runs as root for a user.
    HeldByChild session([] { return becomeUser(kTicketHolder); });
    // The real id becomes the caller while the effective and saved ids stay root, so the cache is
    // kept for the user a process runs for, not only the user it runs as.
    HeldByChild setUserId([] { return ::setresuid(kSetUserIdCaller, 0, 0) == 0; });
    ASSERT_TRUE(session.ready() && setUserId.ready());
    // The set-user-id caller's plain cache is enough here; its suffixed and folder forms follow
    // the same rule as the holder's.
    const std::vector<std::string> live{holder, holder + "_Xy12Zw", caller};
    for (const std::string &name : live)
        EXPECT_EQ(deleteAndTellWhy(write(name, "tickets")), KeepReason::inUse) << name;
    // The later child holds the earlier one's pipe too: it ends first.
    setUserId.release();
    session.release();
    // These are the files written just above, judged again now that no process of their users
    // remains.
    for (const std::string &name : live)
        EXPECT_EQ(deleteAndTellWhy(in(name)), KeepReason::none) << name;
}

TEST_F(KeepRules, WorkingFolderStaysAndItsFilesGo)
{
    scratch.makeDir("tmp/shell/work");
    const std::string file = scratch.makeFile("tmp/shell/work/output.log", 10);
    // The child changes into the folder and stays there until it is released; the capture of
    // `this` lets it use in().
    auto shell = std::make_unique<HeldByChild>([this] { return ::chdir(in("shell/work").c_str()) == 0; });
    ASSERT_TRUE(shell->ready());

    // Only the folder a process works in is kept, not the files inside it.
    EXPECT_EQ(deleteAndTellWhy(file), KeepReason::none);
    EXPECT_EQ(judgeFolder(root, "shell/work"), KeepReason::inUse);
    // A working folder keeps only itself: its parent is judged like any other folder.
    EXPECT_EQ(judgeFolder(root, "shell"), KeepReason::none);
    shell->release();
    EXPECT_EQ(judgeFolder(root, "shell/work"), KeepReason::none);
}

TEST_F(KeepRules, RootFolderOfAChrootedProcessStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "chroot needs root";
    scratch.makeDir("tmp/jail");
    // chdir("/") after chroot keeps the working folder inside the jail as well, so the jail is the
    // child's root and its working folder.
    HeldByChild jailed([this] { return ::chroot(in("jail").c_str()) == 0 && ::chdir("/") == 0; });
    ASSERT_TRUE(jailed.ready());
    // The jail holds nothing, so it can only be kept for being a process's root.
    EXPECT_EQ(judgeFolder(root, "jail"), KeepReason::inUse);
    jailed.release();
    EXPECT_EQ(judgeFolder(root, "jail"), KeepReason::none);
}

// Only a fixed set of names directly below the temporary folder is excluded. Inside the
// systemd-private and snap-private-tmp folders everything stays, while "deeper/quota.user" and
// ".X11-unix/X0" are judged like any other file.
TEST_F(KeepRules, StandingEntriesStayOnlyDirectlyBelowTheFolder)
{
    const struct {
        const char *relative;
        bool folder;
        KeepReason expected;
    } cases[] = {
        {".X11-unix", true, KeepReason::systemExcluded},
        {".ICE-unix", true, KeepReason::systemExcluded},
        {".XIM-unix", true, KeepReason::systemExcluded},
        {".font-unix", true, KeepReason::systemExcluded},
        {".Test-unix", true, KeepReason::systemExcluded},
        {"lost+found", true, KeepReason::systemExcluded},
        {"systemd-private-0123abcd-cups.service-Xy12Zw", true, KeepReason::systemExcluded},
        {"systemd-private-0123abcd-cups.service-Xy12Zw/tmp", true, KeepReason::systemExcluded},
        {"snap-private-tmp", true, KeepReason::systemExcluded},
        {"deeper", true, KeepReason::none},
        {"deeper/.X11-unix", true, KeepReason::none},
        {"deeper/systemd-private-1", true, KeepReason::none},
        // In the socket folders a file is judged like any other.
        {".X11-unix/X0", false, KeepReason::none},
        {"lost+found/#1234", false, KeepReason::none},
        {"quota.user", false, KeepReason::systemExcluded},
        {"quota.group", false, KeepReason::systemExcluded},
        {"deeper/quota.user", false, KeepReason::none},
        {"systemd-private-0123abcd-cups.service-Xy12Zw/tmp/job.ps", false, KeepReason::systemExcluded},
        {"snap-private-tmp/snap.firefox/tmp/cache", false, KeepReason::systemExcluded},
    };
    // Every entry is made before any is judged, so no judgment depends on which cases come later
    // in the table.
    for (const auto &c : cases) {
        if (c.folder)
            scratch.makeDir("tmp/" + std::string(c.relative));
        else
            scratch.makeFile("tmp/" + std::string(c.relative), 1);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        if (c.folder)
            EXPECT_EQ(judgeFolder(root, c.relative), c.expected);
        else
            EXPECT_EQ(deleteAndTellWhy(in(c.relative)), c.expected);
    }
}

TEST_F(KeepRules, TmpfilesExclusionsKeepWhatTheyName)
{
    // Values for the %-specifiers as this machine has them: boot id, host name and machine id.
    const SpecifierValues machine = SpecifierValues::ofThisMachine();
    // %b expands to the boot id as 32 hex digits; without them the "boot-" case could not be
    // built.
    ASSERT_EQ(machine.bootId.size(), 32U);
    const std::string etc = scratch.makeDir("tmpfiles/etc");
    const std::string lib = scratch.makeDir("tmpfiles/lib");
    // "x" keeps a path and all below it, while "X" keeps only the path itself. "*" matches within
    // one path part, so "nested/one/deep" is kept and "nested/one/two/deep" is not. The lines
    // after "user-%u" carry no path, an open quote, another type, a relative path or a quoted
    // type, and the cases below show that none of them keeps its path.
    std::ofstream(etc + "/belmarin.conf") << "# what the test keeps\n"
                                          << "x " << root << "/keep-all\n"
                                          << "X " << root << "/keep-self\n"
                                          << "x " << root << "/glob-*.d 0755 - - 10d\n"
                                          << "x " << root << "/nested/*/deep\n"
                                          << "x " << root << "/boot-%b\n"
                                          << "x " << root << "/host-%H\n"
                                          << "x " << root << "/percent-%%\n"
                                          << "x " << root << "/user-%u\n"
                                          << "x\n"
                                          << "x \"" << root << "/unclosed\n"
                                          << "q " << root << "/other-type\n"
                                          << "x relative/path\n"
                                          << "\"x " << root << "/quoted-type\n";
    // The machine-id line is added only when this machine has an id; the last case checks for
    // whichever file applies.
    if (!machine.machineId.empty())
        std::ofstream(etc + "/belmarin.conf", std::ios::app) << "x " << root << "/machine-%m\n";
    // The same file name as in etc: etc comes first in the sources, so its file wins and
    // "overridden" is not kept.
    std::ofstream(lib + "/belmarin.conf") << "x " << root << "/overridden\n";
    // A name found only in lib is still read; the quotes let the path hold a space.
    std::ofstream(lib + "/extra.conf") << "X! \"" << root << "/from lib\"\n";
    // A source folder that does not exist is passed on purpose and must not stop the others from
    // being read.
    const PictureSources sources{{etc, scratch / "tmpfiles/missing", lib}};

    const struct {
        std::string relative;
        bool folder;
        KeepReason expected;
    } cases[] = {
        {"keep-all", true, KeepReason::systemExcluded},
        {"keep-all/inner.txt", false, KeepReason::systemExcluded},
        {"keep-all/sub/deeper.txt", false, KeepReason::systemExcluded},
        {"keep-self", true, KeepReason::systemExcluded},
        {"keep-self/inner.txt", false, KeepReason::none},
        {"glob-a.d/file", false, KeepReason::systemExcluded},
        {"glob-a.e/file", false, KeepReason::none},
        {"nested/one/deep", false, KeepReason::systemExcluded},
        {"nested/one/shallow", false, KeepReason::none},
        {"nested/one/two/deep", false, KeepReason::none},
        {"boot-" + machine.bootId + "/f", false, KeepReason::systemExcluded},
        {"boot-other/f", false, KeepReason::none},
        {"host-" + machine.hostName + "/f", false, KeepReason::systemExcluded},
        {"percent-%/f", false, KeepReason::systemExcluded},
        {"user-%u/f", false, KeepReason::none},
        {"unclosed/f", false, KeepReason::none},
        {"other-type/f", false, KeepReason::none},
        {"overridden/f", false, KeepReason::none},
        {"from lib", false, KeepReason::systemExcluded},
        {"plain.txt", false, KeepReason::none},
        {machine.machineId.empty() ? "no-machine-id" : "machine-" + machine.machineId + "/f", false,
         machine.machineId.empty() ? KeepReason::none : KeepReason::systemExcluded},
    };
    // Files are deleted through services built on these sources; folders are judged through the
    // same sources, since `os` would not know them.
    LinuxOsServices services(sources);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        if (c.folder) {
            scratch.makeDir("tmp/" + c.relative);
            EXPECT_EQ(judgeFolder(root, c.relative, sources), c.expected);
        } else {
            scratch.makeFile("tmp/" + c.relative, 1);
            EXPECT_EQ(deleteAndTellWhy(services, in(c.relative)), c.expected);
        }
    }
}

}  // namespace
}  // namespace belmarin::test
