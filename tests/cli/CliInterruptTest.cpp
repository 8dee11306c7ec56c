// Ctrl-C during a clean: the command stops between two entries, says so and
// exits 130; every file is either gone or whole.
#include "tests/cli/CliFixture.h"

#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <csignal>

namespace belmarin::test {
namespace {

// The clean is held in the open of a file it is about to judge (a fanotify
// permission event: the kernel makes the opener wait for the answer) while
// Ctrl-C comes, so no timing decides whether the interrupt falls mid-clean.
TEST_F(CliTest, InterruptStopsACleanBetweenEntries)
{
    constexpr int kFolders = 100;
    constexpr int kFiles = 2000;
    constexpr std::uint64_t kSize = 100;
    for (int i = 0; i < kFiles; ++i)
        file("d" + std::to_string(i % kFolders) + "/f" + std::to_string(i), kSize);

    UniqueFd watch(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE));
    if (!watch)
        GTEST_SKIP() << "fanotify permission events need CAP_SYS_ADMIN";
    // The first file of every folder, whichever folder the clean takes first.
    for (int i = 0; i < kFolders; ++i) {
        const std::string marked = tmp + "/d" + std::to_string(i) + "/f" + std::to_string(i);
        ASSERT_EQ(::fanotify_mark(watch.get(), FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, marked.c_str()), 0) << marked;
    }

    const pid_t child = start({"clean"});
    pollfd ready{watch.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60000), 1) << "the clean opened no file";
    fanotify_event_metadata event{};
    ASSERT_EQ(::read(watch.get(), &event, sizeof event), static_cast<ssize_t>(sizeof event));
    const UniqueFd opened(event.fd);
    ::kill(child, SIGINT);
    // Closing the group answers every waiting open with "allow".
    watch.reset();
    const CliResult result = finish(child);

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

}  // namespace
}  // namespace belmarin::test
