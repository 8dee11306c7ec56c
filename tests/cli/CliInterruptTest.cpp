// Ctrl-C during a clean: the command stops between two entries, says so and
// exits 130; every file is either gone or whole, and the report does not pass
// the files it found for all that is left.
#include "tests/cli/CliFixture.h"

#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace belmarin::test {
namespace {

class CliInterrupt : public CliTest {
protected:
    // Runs the command with `args` and sends it Ctrl-C while the kernel holds
    // it in its first open of one of `marked` (a fanotify permission event:
    // the opener waits for the answer), so no timing decides where the
    // interrupt falls. `mask` is FAN_OPEN_PERM, with FAN_ONDIR for folders.
    // Skips the test where fanotify cannot hold such an open.
    void interruptInOpen(const std::vector<std::string> &args, const std::vector<std::string> &marked,
                         std::uint64_t mask, CliResult &result)
    {
        UniqueFd watch(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE));
        if (!watch)
            GTEST_SKIP() << "fanotify permission events need CAP_SYS_ADMIN";
        for (const std::string &path : marked) {
            if (::fanotify_mark(watch.get(), FAN_MARK_ADD, mask, AT_FDCWD, path.c_str()) != 0)
                GTEST_SKIP() << "fanotify cannot hold an open of " << path << " here: " << std::strerror(errno);
        }
        const pid_t child = start(args);
        pollfd ready{watch.get(), POLLIN, 0};
        fanotify_event_metadata event{};
        if (::poll(&ready, 1, 60000) != 1 ||
            ::read(watch.get(), &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
            ::kill(child, SIGKILL);
            watch.reset();
            finish(child);
            FAIL() << "the command opened none of the entries marked";
        }
        const UniqueFd opened(event.fd);
        ::kill(child, SIGINT);
        // Closing the group answers every waiting open with "allow".
        watch.reset();
        result = finish(child);
    }
};

// The clean is held in the open of a file it is about to judge (a fanotify
// permission event: the kernel makes the opener wait for the answer) while
// Ctrl-C comes, so no timing decides whether the interrupt falls mid-clean.
TEST_F(CliInterrupt, InterruptStopsACleanBetweenEntries)
{
    constexpr int kFolders = 100;
    constexpr int kFiles = 2000;
    constexpr std::uint64_t kSize = 100;
    for (int i = 0; i < kFiles; ++i)
        file("d" + std::to_string(i % kFolders) + "/f" + std::to_string(i), kSize);
    // The first file of every folder, whichever folder the clean takes first.
    std::vector<std::string> marked;
    for (int i = 0; i < kFolders; ++i)
        marked.push_back(tmp + "/d" + std::to_string(i) + "/f" + std::to_string(i));

    CliResult result;
    interruptInOpen({"clean"}, marked, FAN_OPEN_PERM, result);
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("belmarin-cli: interrupted"), std::string::npos) << result.err;
    std::size_t left = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(tmp)) {
        if (entry.is_regular_file()) {
            ++left;
            EXPECT_EQ(entry.file_size(), kSize) << entry.path();
        }
    }
    EXPECT_GT(left, 0U) << "the clean was not stopped";
}

// The files found and left after a stop, as the report gives them: from the
// text's "Stopped before the end: N of the files found ..." or from the JSON.
std::int64_t filesLeftReported(const CliResult &result, bool json)
{
    if (json) {
        EXPECT_TRUE(result.json().at("stopped"));
        return result.json().at("files_left").get<std::int64_t>();
    }
    const std::string start = "Stopped before the end: ";
    const std::size_t at = result.out.find(start);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the text does not say the clean was stopped:\n" << result.out;
        return -1;
    }
    const std::int64_t left = std::stoll(result.out.substr(at + start.size()));
    const std::string line = start + std::to_string(left) + " of the files found " + (left == 1 ? "is" : "are") +
                             " left, and the rest of the folder was not looked at.\n";
    EXPECT_EQ(result.out.substr(at, line.size()), line);
    return left;
}

// Ctrl-C comes while the walk is held at the door of the first subfolder it
// opens, so the files of the others were never found: the report must not
// pass its count of the files found for all that is left.
TEST_F(CliInterrupt, AStopSaysThatThePartNotWalkedWasNotLookedAt)
{
    constexpr int kFolders = 20;
    constexpr int kFilesEach = 10;
    constexpr int kTopFiles = 5;
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        emptyTempFolder();
        for (int i = 0; i < kTopFiles; ++i)
            file("top" + std::to_string(i));
        for (int i = 0; i < kFolders * kFilesEach; ++i)
            file("d" + std::to_string(i % kFolders) + "/f" + std::to_string(i));
        std::vector<std::string> folders;
        for (int i = 0; i < kFolders; ++i)
            folders.push_back(tmp + "/d" + std::to_string(i));
        std::vector<std::string> args{"clean"};
        if (json)
            args.push_back("--json");

        CliResult result;
        interruptInOpen(args, folders, FAN_OPEN_PERM | FAN_ONDIR, result);
        if (IsSkipped() || HasFatalFailure())
            return;
        EXPECT_EQ(result.status, 130) << result.err;
        std::int64_t left = 0;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(tmp))
            left += entry.is_regular_file() ? 1 : 0;
        const std::int64_t reported = filesLeftReported(result, json);
        // At most the top files and one folder's were found before the stop.
        EXPECT_GE(left, (kFolders - 1) * kFilesEach);
        EXPECT_GE(reported, 0);
        EXPECT_LE(reported, kTopFiles + kFilesEach);
        EXPECT_LT(reported, left);
    }
}

}  // namespace
}  // namespace belmarin::test
