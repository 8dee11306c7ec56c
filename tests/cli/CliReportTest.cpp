// What the report says is what happened: the dry run's list against the real
// run's deletions, exact bytes in JSON, quoted names in text, folders that
// could not be read, and the statuses that tell a script how it went.
#include "platform/linux/UniqueFd.h"
#include "tests/cli/CliFixture.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/OtherUser.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <set>
#include <thread>

namespace belmarin::test {
namespace {

std::string fromBase64(const std::string &text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        group = (group << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

// A path from the JSON: text, or {"bytes": base64} for a name that is not UTF-8.
std::string pathOf(const nlohmann::json &value)
{
    return value.is_string() ? value.get<std::string>() : fromBase64(value.at("bytes").get<std::string>());
}

std::set<std::string> pathsOf(const nlohmann::json &list)
{
    std::set<std::string> paths;
    for (const auto &value : list)
        paths.insert(pathOf(value));
    return paths;
}

// Files, FIFOs and links below the folder: what a clean may delete.
std::set<std::string> nonFolders(const std::map<std::string, std::string> &snapshot)
{
    std::set<std::string> paths;
    for (const auto &[path, status] : snapshot)
        if (!S_ISDIR(std::stoul(status.substr(status.rfind(' ') + 1))))
            paths.insert(path);
    return paths;
}

TEST_F(CliTest, TheDryRunListsExactlyWhatTheRealRunDeletes)
{
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    file("a/old", 3);
    file("a/b/deep", 4);
    file("keep/me", 1);
    file("x.lock");
    file("bad\xff" "name", 2);
    file("x\n.bashrc", 1);
    ASSERT_EQ(::mkfifo((tmp + "/a/fifo").c_str(), 0600), 0);
    const int held = ::open(file("busy\xfe", 5).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::vector<std::string> rules{"--keep", "keep", "*.lock"};

    const auto before = snapshot();
    std::vector<std::string> args{"clean", "--dry-run", "--json"};
    args.insert(args.end(), rules.begin(), rules.end());
    const CliResult dry = run(args);
    ASSERT_EQ(dry.status, 1) << dry.err;
    ASSERT_EQ(snapshot(), before);
    const auto dryReport = dry.json();
    const std::set<std::string> promised = pathsOf(dryReport.at("would_delete"));
    EXPECT_TRUE(promised.contains(tmp + "/bad\xff" "name"));
    std::set<std::string> kept;
    for (const auto &entry : dryReport.at("kept"))
        kept.insert(pathOf(entry.at("path")));
    EXPECT_EQ(kept, (std::set<std::string>{tmp + "/busy\xfe", tmp + "/x.lock", tmp + "/keep", tmp + "/keep/me",
                                           tmp + "/a/fifo"}));

    args = {"clean", "--verbose"};
    args.insert(args.end(), rules.begin(), rules.end());
    const CliResult real = run(args);
    ::close(held);
    EXPECT_EQ(real.status, 1) << real.err;
    std::set<std::string> deleted;
    const auto after = snapshot();
    for (const std::string &path : nonFolders(before))
        if (!after.contains(path))
            deleted.insert(path);
    EXPECT_EQ(promised, deleted);
    EXPECT_EQ(deleted.size(), 4U);
    // -v names each deletion, quoted where the name needs it.
    for (const std::string &line : {"deleted: " + tmp + "/a/old\n", "deleted: $'" + tmp + "/bad\\xffname'\n",
                                    "deleted: $'" + tmp + "/x\\n.bashrc'\n", "kept: $'" + tmp + "/busy\\xfe' (in use)\n"})
        EXPECT_NE(real.out.find(line), std::string::npos) << line << real.out;
    EXPECT_EQ(std::count(real.out.begin(), real.out.end(), '\n'),
              static_cast<std::ptrdiff_t>(deleted.size() + kept.size()) + 2);  // and two summary lines
}

// A name another user chose cannot forge a line of the text, nor move the
// cursor; pasted into bash, the quoted form gives the name back.
TEST_F(CliTest, TextQuotesNamesThatCouldForgeALine)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"名字.txt", "名字.txt"},
        {"x\n.bashrc", "$'x\\n.bashrc'"},
        {"y (rule)\nkept: everything else", "$'y (rule)\\nkept: everything else'"},
        {"tab\there\r", "$'tab\\there\\r'"},
        {"esc\x1b[2Jclear", "$'esc\\e[2Jclear'"},
        {"it's", "$'it\\'s'"},
        {"back\\slash", "$'back\\\\slash'"},
        {"bell\x07", "$'bell\\x07'"},
        {"c1\xc2\x9b" "31m", "$'c1\\xc2\\x9b31m'"},
        {"half\xe5\x90", "$'half\\xe5\\x90'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        emptyTempFolder();
        file(c.name);
        const CliResult listed = run({"list"});
        EXPECT_EQ(listed.status, 0);
        const std::string shown = c.shown.starts_with("$'") ? "$'" + tmp + "/" + c.shown.substr(2) : tmp + "/" + c.shown;
        EXPECT_EQ(listed.out, shown + "\n");
        EXPECT_EQ(run({"list", "-0"}).out, tmp + "/" + c.name + std::string(1, '\0'));
    }
}

struct StatusCase {
    const char *name;
    std::vector<std::string> args;
    std::function<bool()> inChild;
    int status;
    std::string err;  // stderr's last line
    bool filesStay;
};

bool withoutProc()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// Why /proc cannot be hidden from the command here, or nullptr when it can.
const char *whyProcCannotBeHidden()
{
#ifdef __SANITIZE_ADDRESS__
    return "the sanitizers read their options and threads from /proc";
#else
    // A chroot, or a builder without the right to mount, gives no private
    // mount namespace.
    if (exitStatusInChild([] { return withoutProc() ? 0 : 1; }) != 0)
        return "no private mount namespace here to hide /proc in";
    return nullptr;
#endif
}

bool stdoutOnAFullDevice()
{
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    return full >= 0 && ::dup2(full, STDOUT_FILENO) == STDOUT_FILENO;
}

TEST_F(CliTest, StatusesTellHowItWent)
{
    const std::string cannotWrite = "belmarin-cli: cannot write the output: No space left on device\n";
    const std::string unjudged = "belmarin-cli: which files are in use could not be told, so nothing was deleted\n";
    const StatusCase cases[] = {
        {"done", {"clean"}, {}, 0, "", false},
        {"nothing judged", {"clean"}, withoutProc, 3, unjudged, true},
        {"nothing judged in a dry run", {"clean", "--dry-run"}, withoutProc, 3, unjudged, true},
        {"scan to a full disk", {"scan"}, stdoutOnAFullDevice, 4, cannotWrite, true},
        {"json to a full disk", {"scan", "--json"}, stdoutOnAFullDevice, 4, cannotWrite, true},
        {"list to a full disk", {"list"}, stdoutOnAFullDevice, 4, cannotWrite, true},
        {"help to a full disk", {"--help"}, stdoutOnAFullDevice, 4, cannotWrite, true},
        {"clean to a full disk", {"clean", "--dry-run"}, stdoutOnAFullDevice, 4, cannotWrite, true},
    };
    // An ordinary user's clean keeps a folder changed lately while processes
    // are out of sight: the command runs with its clock past that grace.
    const char *const clockStays = clockPastFolderGrace() ? nullptr : kNoFakeTime;
    const char *const procStays = whyProcCannotBeHidden();
    std::string notChecked;
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        const char *const cannot = c.status == 0 ? clockStays : c.status == 3 ? procStays : nullptr;
        if (cannot) {
            notChecked += std::string(notChecked.empty() ? "" : "; ") + c.name + ": " + cannot;
            continue;
        }
        file("a/f", 3);
        inChild = c.inChild;
        const CliResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        const std::size_t lastLine = result.err.rfind('\n', result.err.size() - 2);
        EXPECT_EQ(result.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1), c.err);
        EXPECT_EQ(exists("a/f"), c.filesStay);
        if (c.status == 3) {
            EXPECT_TRUE(result.out.ends_with("Everything was kept: which files are in use could not be told.\n"))
                << result.out;
        }
    }
    if (!notChecked.empty())
        GTEST_SKIP() << "not checked: " << notChecked << "; the other cases were checked";
}

// Blocks until a file is deleted in one of the folders `watch` watches, for
// at most a minute; false when none was.
bool awaitDelete(const UniqueFd &watch)
{
    pollfd ready{watch.get(), POLLIN, 0};
    return ::poll(&ready, 1, 60000) == 1;
}

// A clean stopped half-way says how much is really left, and that it was
// stopped; SIGTERM ends it with 143 as shells expect. The clean is held
// still from its first delete until the signal is on its way, so that it
// cannot end first however fast the machine.
TEST_F(CliTest, AStoppedCleanReportsWhatIsLeft)
{
    constexpr int kFiles = 6000;
    constexpr int kFolders = 60;
    const struct {
        int signal;
        int status;
        const char *message;
    } cases[] = {{SIGINT, 130, "belmarin-cli: interrupted; "}, {SIGTERM, 143, "belmarin-cli: terminated; "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        for (int i = 0; i < kFiles; ++i)
            file("d" + std::to_string(i % kFolders) + "/f" + std::to_string(i), 10);
        const UniqueFd deletes(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        ASSERT_TRUE(deletes) << std::strerror(errno);
        for (int folder = 0; folder < kFolders; ++folder)
            ASSERT_GE(::inotify_add_watch(deletes.get(), (tmp + "/d" + std::to_string(folder)).c_str(), IN_DELETE), 0);
        const pid_t child = start({"clean", "--json"});
        ASSERT_TRUE(awaitDelete(deletes)) << "the clean deleted nothing within a minute";
        ::kill(child, SIGSTOP);
        ::kill(child, c.signal);
        ::kill(child, SIGCONT);
        const CliResult result = finish(child);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        std::int64_t left = 0;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(tmp))
            left += entry.is_regular_file() ? 1 : 0;
        const auto report = result.json();
        EXPECT_TRUE(report.at("stopped"));
        EXPECT_GT(left, 0);
        // The clean deletes as it walks: files the walk had not reached when
        // the stop came are left but not counted.
        EXPECT_LE(report.at("files_left").get<std::int64_t>(), left);
        EXPECT_EQ(report.at("files_removed").get<std::int64_t>() + left, kFiles);
        emptyTempFolder();
    }
}

// A folder Scan may not enter is named: what it holds was neither counted
// nor cleaned. Root may read anything, so the command runs as another user.
TEST_F(CliTest, AFolderThatCannotBeReadIsNamed)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to run the command as another user";
    file("open/a", 2);
    file("locked/hidden", 7);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(scratch.path()))
        ASSERT_TRUE(giveTo(entry.path(), kUser));
    ASSERT_TRUE(giveTo(scratch.path(), kUser));
    ::chmod((tmp + "/locked").c_str(), 0);
    inChild = [] { return becomeUser(kUser); };

    const std::string line = "belmarin-cli: " + tmp + "/locked/: cannot be read; what it holds is neither counted nor cleaned\n";
    const CliResult scan = run({"scan", "--json"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.err, line);
    EXPECT_EQ(scan.json().at("unreadable"), nlohmann::json::array({tmp + "/locked/"}));
    EXPECT_EQ(scan.json().at("files"), 1);

    const CliResult list = run({"list"});
    EXPECT_EQ(list.err, line);
    EXPECT_EQ(list.out, tmp + "/open/a\n");

    const CliResult clean = run({"clean", "--dry-run", "--json"});
    EXPECT_EQ(clean.json().at("unreadable"), nlohmann::json::array({tmp + "/locked/"}));
    EXPECT_NE(clean.err.find(line), std::string::npos) << clean.err;
    ::chmod((tmp + "/locked").c_str(), 0700);
}

}  // namespace
}  // namespace belmarin::test
