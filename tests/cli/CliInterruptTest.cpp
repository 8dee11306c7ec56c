// Ctrl-C during a clean: the command stops between two entries, says so and
// exits 130; every file is either gone or whole.
#include "tests/cli/CliFixture.h"

#include <csignal>
#include <thread>

namespace belmarin::test {
namespace {

TEST_F(CliTest, InterruptStopsACleanBetweenEntries)
{
    constexpr int kFiles = 10000;
    constexpr std::uint64_t kSize = 100;
    for (int i = 0; i < kFiles; ++i)
        file("d" + std::to_string(i % 100) + "/f" + std::to_string(i), kSize);

    const pid_t child = start({"clean"});
    // Interrupts once deleting has begun: the first folder's files go first.
    const std::string first = tmp + "/d0/f0";
    for (int waited = 0; std::filesystem::exists(first) && waited < 60000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(child, SIGINT);
    const CliResult result = finish(child);
    if (result.status == 0)
        GTEST_SKIP() << "the clean ended before the interrupt came";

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
