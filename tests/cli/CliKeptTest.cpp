// What a clean keeps that no clean of the user's could ever remove (other
// users' entries and folders, mount points, what the system keeps) neither
// makes the exit status say something was kept nor alarms on stderr; what
// the user could have had deleted does.
#include "tests/cli/CliFixture.h"
#include "tests/platform/OtherUser.h"

#include "platform/linux/UniqueFd.h"
#include "platform/linux/in-use/InUseFiles.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace belmarin::test {
namespace {

class CliKept : public CliTest {
public:
    // For the cases' set-up functions.
    using CliTest::file;
    using CliTest::inChild;
    using CliTest::scratch;
    UniqueFd held;  // a file the test keeps open, so that it is in use

protected:
    // Empties the temporary folder and forgets what the last case set up.
    void startAfresh()
    {
        held.reset();
        inChild = {};
        emptyTempFolder();
    }

    // Where the runner is root, who sees every process, the command runs as
    // a second user, to whom the test's tree is handed, but for what another
    // user was given; elsewhere it runs as the runner. False when the tree
    // could not be handed over.
    bool runAsOrdinaryUser()
    {
        if (!canSwitchUser())
            return true;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
            struct stat status {};
            if (::lstat(entry.path().c_str(), &status) != 0 ||
                (status.st_uid != kOtherUser && !giveTo(entry.path(), kUser)))
                return false;
        }
        inChild = [] { return becomeUser(kUser); };
        return giveTo(scratch.path(), kUser);
    }

    // Whether the command, run as the test runs it, sees every process, as
    // root's does: then its clean gives no folder the grace.
    bool commandSeesEveryProcess() const
    {
        return exitStatusInChild([this] {
                   return (!inChild || inChild()) && InUseFiles::takePicture(tmp).seesEveryProcess() ? 0 : 1;
               }) == 0;
    }

    static std::string lastLine(const std::string &text)
    {
        const std::size_t start = text.rfind('\n', text.size() - 2);
        return text.substr(start == std::string::npos ? 0 : start + 1);
    }
};

struct KeptCase {
    const char *name;
    bool needsRoot;
    std::function<bool(CliKept &)> make;  // the entries; false when they could not be made
    std::vector<std::string> args;
    int status;
    std::string summary;  // the text's last line
};

bool inUse(CliKept &test, const std::string &relative)
{
    test.held = UniqueFd(::open(test.file(relative).c_str(), O_RDONLY | O_CLOEXEC));
    return bool(test.held);
}

bool othersFile(CliKept &test, const std::string &relative) { return giveTo(test.file(relative), kOtherUser); }

// The command then runs with a file system mounted on `relative`, in a
// mount namespace of its own, so nothing outside it sees the mount.
bool mountPoint(CliKept &test, const std::string &relative)
{
    const std::string folder = test.scratch.makeDir("tmp/" + relative);
    test.inChild = [folder] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
    };
    return true;
}

TEST_F(CliKept, OnlyWhatTheUserCouldHaveHadDeletedGivesStatusOne)
{
    const std::string mine = "Kept 1 entry; --verbose names them and why.\n";
    const std::string notMine = "Kept 1 entry of another user or the system; --verbose names them.\n";
    const KeptCase cases[] = {
        {"nothing kept", false, [](CliKept &t) { return !t.file("old").empty(); }, {"clean"}, 0, "Nothing was kept.\n"},
        {"a file in use", false, [](CliKept &t) { return inUse(t, "busy"); }, {"clean"}, 1, mine},
        {"a file too young", false, [](CliKept &t) { return !t.file("young").empty(); },
         {"clean", "--older-than", "1d"}, 1, mine},
        {"a file the user's rules keep", false, [](CliKept &t) { return !t.file("x.keep").empty(); },
         {"clean", "--keep", "*.keep"}, 1, mine},
        {"a file the user's rules would keep", false, [](CliKept &t) { return !t.file("x.keep").empty(); },
         {"clean", "--dry-run", "--keep", "*.keep"}, 1, "Would keep 1 entry; --verbose names them and why.\n"},
        {"a file the system keeps", false, [](CliKept &t) { return !t.file("quota.user").empty(); }, {"clean"}, 0,
         notMine},
        {"a folder the system keeps", false, [](CliKept &t) { return !t.scratch.makeDir("tmp/.X11-unix").empty(); },
         {"clean"}, 0, notMine},
        {"the same in a dry run", false, [](CliKept &t) { return !t.scratch.makeDir("tmp/.X11-unix").empty(); },
         {"clean", "--dry-run"}, 0, "Would keep 1 entry of another user or the system; --verbose names them.\n"},
        {"another user's file", true, [](CliKept &t) { return othersFile(t, "theirs"); }, {"clean"}, 0, notMine},
        {"a mount point", true, [](CliKept &t) { return mountPoint(t, "mnt"); }, {"clean"}, 0, notMine},
        {"other users' files and what the system keeps", true,
         [](CliKept &t) { return othersFile(t, "a") && othersFile(t, "b") && !t.file("quota.group").empty(); },
         {"clean"}, 0, "Kept 3 entries of other users or the system; --verbose names them.\n"},
        {"another user's file beside one in use", true,
         [](CliKept &t) { return othersFile(t, "theirs") && inUse(t, "busy"); }, {"clean"}, 1,
         "Kept 2 entries; --verbose names them and why.\n"},
        {"named by --verbose", true, [](CliKept &t) { return othersFile(t, "theirs"); }, {"clean", "--verbose"}, 0,
         "Kept 1 entry of another user or the system.\n"},
    };
    int ran = 0;
    for (const KeptCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !canSwitchUser()) {
            std::printf("skipped, as it needs root to hand a file to another user or to mount: %s\n", c.name);
            continue;
        }
        startAfresh();
        ASSERT_TRUE(c.make(*this));
        // A chroot, or a runner without the right to mount, gives the
        // command no mount namespace of its own.
        if (inChild && exitStatusInChild([this] { return inChild() ? 0 : 1; }) != 0) {
            std::printf("skipped, as the command's own mount namespace cannot be made here: %s\n", c.name);
            continue;
        }
        const CliResult result = run(c.args);
        ++ran;
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(lastLine(result.out), c.summary) << result.out;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_GT(ran, 0);
    startAfresh();
}

// An ordinary user's clean, which never sees every process: a folder of the
// user's that the clean empties goes once it has been unchanged for the
// grace, and a link, which nobody holds open, goes at once; a folder changed
// a moment ago stays, since a process out of sight may be working in it, and
// alone gives status 1. Another user's file, never the user's to delete,
// gives status 0.
TEST_F(CliKept, AnOrdinaryUsersCleanKeepsOnlyFoldersChangedLately)
{
    ASSERT_TRUE(runAsOrdinaryUser());
    if (commandSeesEveryProcess())
        GTEST_SKIP() << "every process here is in the user's sight, so the clean gives no folder the grace";
    const std::string outOfSight = "processes that could not be looked at may use it";
    // A folder the clean empties, and a link to a file of root's.
    const auto ownEntries = [](CliKept &t) {
        return !t.file("build/main.o", 3).empty() &&
               ::symlink("/etc/hostname", (t.scratch / "tmp/hostname").c_str()) == 0;
    };
    const struct {
        const char *name;
        bool pastGrace;  // the command's clock past the folder grace
        bool needsRoot;
        std::function<bool(CliKept &)> make;
        int status;
        std::map<std::string, std::string> kept;  // path below the folder, reason
        std::vector<std::string> gone;
    } cases[] = {
        {"past the grace", true, false, ownEntries, 0, {}, {"build", "hostname"}},
        {"a moment after", false, false, ownEntries, 1, {{"build", outOfSight}}, {"build/main.o", "hostname"}},
        {"another user's file alone", false, true, [](CliKept &t) { return othersFile(t, "theirs"); }, 0,
         {{"theirs", "another user's"}}, {}},
    };
    const auto realClock = environment;
    int ran = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pastGrace && !canMoveClock()) {
            std::printf("skipped, as %s: %s\n", kNoFakeTime, c.name);
            continue;
        }
        if (c.needsRoot && !canSwitchUser()) {
            std::printf("skipped, as it needs root to hand a file to another user: %s\n", c.name);
            continue;
        }
        startAfresh();
        environment = realClock;
        ASSERT_TRUE(c.make(*this));
        ASSERT_TRUE(runAsOrdinaryUser());
        if (c.pastGrace) {
            ASSERT_TRUE(clockPastFolderGrace());
        }
        const CliResult result = run({"clean", "--json"});
        ++ran;
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(keptReasons(result.json()), c.kept);
        for (const auto &[path, reason] : c.kept)
            EXPECT_TRUE(exists(path)) << path;
        for (const std::string &path : c.gone)
            EXPECT_FALSE(exists(path)) << path;
    }
    EXPECT_GT(ran, 0);
    startAfresh();
}

// An ordinary user meets folders of other users in the temporary folder that
// they may not read: those are named only where asked for (--verbose, and
// apart in --json), while a folder of their own that cannot be read is
// still warned about. The command runs as another user, since root may read
// anything.
TEST_F(CliKept, AnotherUsersUnreadableFolderIsNoWarning)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to run the command as another user";
    file("loose", 2);
    file("theirs/secret", 3);
    file("locked/hidden", 7);
    ASSERT_TRUE(runAsOrdinaryUser());
    ASSERT_TRUE(giveTo(tmp + "/theirs", kOtherUser));
    ASSERT_TRUE(giveTo(tmp + "/theirs/secret", kOtherUser));
    ASSERT_EQ(::chmod((tmp + "/theirs").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((tmp + "/locked").c_str(), 0), 0);

    const std::string theirs = tmp + "/theirs/";
    const std::string locked = tmp + "/locked/";
    const std::string warning =
        "belmarin-cli: " + locked + ": cannot be read; what it holds is neither counted nor cleaned\n";
    const struct {
        std::vector<std::string> args;
        bool json;
    } cases[] = {{{"scan"}, false}, {{"scan", "--json"}, true}, {{"list"}, false},
                 {{"clean", "--dry-run", "--json"}, true}, {{"clean", "--dry-run", "--verbose"}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliResult result = run(c.args);
        EXPECT_EQ(result.err, warning);
        if (c.json) {
            EXPECT_EQ(result.json().at("unreadable"), nlohmann::json::array({locked}));
            EXPECT_EQ(result.json().at("unreadable_of_others"), nlohmann::json::array({theirs}));
        } else if (c.args.back() == "--verbose") {
            EXPECT_NE(result.out.find("\nnot read: " + theirs + " (another user's folder)\n"), std::string::npos)
                << result.out;
            EXPECT_EQ(result.out.find("not read: " + locked), std::string::npos) << "named twice";
        } else {
            EXPECT_EQ(result.out.find("theirs"), std::string::npos) << result.out;
        }
    }

    // With no folder of the user's left unread, the clean says nothing on
    // stderr and gives status 0: the other user's folder was never theirs.
    ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);
    std::filesystem::remove_all(locked);
    const CliResult clean = run({"clean", "--verbose"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.err, "");
    EXPECT_FALSE(exists("loose"));
    EXPECT_TRUE(exists("theirs/secret"));
    for (const std::string &line : {"kept: " + tmp + "/theirs (another user's)\n",
                                    "not read: " + theirs + " (another user's folder)\n",
                                    std::string("Kept 1 entry of another user or the system.\n")})
        EXPECT_NE(clean.out.find(line), std::string::npos) << line << clean.out;
}

}  // namespace
}  // namespace belmarin::test
