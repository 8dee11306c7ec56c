// The size budget (MaxSize=, --max-size) and its minimum age
// (MaxSizeMinimumAge=, --max-size-older-than) on real files whose ages the
// command sees with its clock moved ahead: what goes, oldest first, what
// stays and why, and what a dry run promised beforehand.
#include "tests/cli/CliFixture.h"

#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace belmarin::test {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// The command's clock is this far ahead, so a file made now is this old.
constexpr seconds kAhead = hours(3);
constexpr std::uint64_t kFileBytes = 1000;

// Four files, each last used `used` after it was made: to the command they
// are 3h, 2h30, 2h and 30min old. Every one is younger than the 7d the
// usual rules keep.
struct AgedFile {
    const char *name;
    seconds used;
};
constexpr AgedFile kFiles[] = {
    {"old", seconds(0)}, {"older-middle", minutes(30)}, {"middle", hours(1)}, {"young", minutes(150)}};

class CliBudget : public CliTest {
protected:
    // Makes the four files in `folder`; false when a time cannot be set.
    static bool makeAgedFiles(const std::string &folder)
    {
        for (const AgedFile &aged : kFiles) {
            const std::string path = folder + "/" + aged.name;
            const UniqueFd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!made || ::ftruncate(made.get(), kFileBytes) != 0 || !usedLater(path, aged.used))
                return false;
        }
        return true;
    }

    void moveClock()
    {
        for (const auto &[name, value] : clockAhead(kAhead))
            environment.insert_or_assign(name, value);
    }

    std::set<std::string> namesLeft() const
    {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(tmp))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::set<std::string> names(const nlohmann::json &paths) const
    {
        std::set<std::string> found;
        for (const auto &path : paths)
            found.insert(path.get<std::string>().substr(tmp.size() + 1));
        return found;
    }
};

struct BudgetCase {
    const char *name;
    const char *settings;
    std::vector<std::string> args;
    const char *held;                 // a file held open, or none
    std::set<std::string> left;       // the files still there
    std::map<std::string, std::string> kept;  // with their reasons
    bool met;
    int youngerThanFloor;
};

TEST_F(CliBudget, BudgetTakesTheOldestFreeFilesDownToItsMinimumAge)
{
    const BudgetCase cases[] = {
        {"met from the oldest", "", {"--max-size", "2500"}, nullptr, {"middle", "young"},
         {{"middle", "too young"}, {"young", "too young"}}, true, 0},
        {"the same set in the settings", "MaxSize=2.5K # 2560 bytes\n", {}, nullptr, {"middle", "young"},
         {{"middle", "too young"}, {"young", "too young"}}, true, 0},
        {"a file under the floor stays", "", {"--max-size", "500"}, nullptr, {"young"},
         {{"young", "too young"}}, false, 1},
        {"a lower floor from the command line", "", {"--max-size", "500", "--max-size-older-than", "10min"},
         nullptr, {}, {}, true, 0},
        {"a lower floor from the settings", "MaxSize=500\nMaxSizeMinimumAge=10min\n", {}, nullptr, {}, {}, true, 0},
        {"a higher floor from the settings", "MaxSize=0\nMaxSizeMinimumAge=2h15min\n", {}, nullptr,
         {"middle", "young"}, {{"middle", "too young"}, {"young", "too young"}}, false, 2},
        {"the command line lifts the settings' budget", "MaxSize=500\n", {"--max-size", "infinity"}, nullptr,
         {"old", "older-middle", "middle", "young"},
         {{"old", "too young"}, {"older-middle", "too young"}, {"middle", "too young"}, {"young", "too young"}},
         true, 0},
        {"a held file is passed over", "", {"--max-size", "2500"}, "old", {"old", "young"},
         {{"old", "in use"}, {"young", "too young"}}, true, 0},
        {"a held file and a young one keep it over", "", {"--max-size", "1500"}, "old", {"old", "young"},
         {{"old", "in use"}, {"young", "too young"}}, false, 1},
    };
    if (!canMoveClock())
        GTEST_SKIP() << kNoFakeTime;
    moveClock();
    for (const BudgetCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(std::string("MinimumAge=7d\n") + c.settings);
        ASSERT_TRUE(makeAgedFiles(tmp));
        UniqueFd held;
        if (c.held)
            held = UniqueFd(::open((tmp + "/" + c.held).c_str(), O_RDONLY | O_CLOEXEC));
        std::vector<std::string> args{"clean", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());

        std::vector<std::string> dryRun = args;
        dryRun.push_back("--dry-run");
        const auto before = snapshot();
        const CliResult promised = run(dryRun);
        EXPECT_EQ(snapshot(), before);
        const CliResult result = run(args);
        EXPECT_EQ(result.status, c.kept.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(namesLeft(), c.left);
        const nlohmann::json report = result.json();
        EXPECT_EQ(keptReasons(report), c.kept);

        // The dry run named exactly the files the clean then deleted, and
        // kept the same for the same reasons.
        std::set<std::string> gone;
        for (const AgedFile &aged : kFiles)
            if (!c.left.contains(aged.name))
                gone.insert(aged.name);
        EXPECT_EQ(names(promised.json().at("would_delete")), gone);
        EXPECT_EQ(keptReasons(promised.json()), c.kept);

        const bool budgetSet = c.args != std::vector<std::string>{"--max-size", "infinity"};
        EXPECT_EQ(report.contains("size_budget"), budgetSet);
        if (budgetSet) {
            const nlohmann::json &budget = report.at("size_budget");
            EXPECT_EQ(budget.at("met"), c.met);
            EXPECT_EQ(budget.at("younger_than_minimum_age"), c.youngerThanFloor);
            EXPECT_EQ(budget.at("bytes_left"), kFileBytes * c.left.size());
            EXPECT_EQ(promised.json().at("size_budget").at("bytes_left"), budget.at("bytes_left"));
            EXPECT_EQ(promised.json().at("size_budget").at("files_removed"), budget.at("files_removed"));
        }
        emptyTempFolder();
    }
}

// The text names each file deleted for the budget, and says plainly why it
// could not be met.
TEST_F(CliBudget, TextSaysWhatWentForTheBudgetAndWhyItWasNotMet)
{
    if (!canMoveClock())
        GTEST_SKIP() << kNoFakeTime;
    moveClock();
    ASSERT_TRUE(makeAgedFiles(tmp));
    const UniqueFd held(::open((tmp + "/old").c_str(), O_RDONLY | O_CLOEXEC));
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "clean");
        std::vector<std::string> args{"clean", "--verbose", "--older-than", "7d", "--max-size", "1K"};
        if (dryRun)
            args.push_back("--dry-run");
        const CliResult result = run(args);
        EXPECT_EQ(result.status, 1) << result.err;
        // The entries kept come in the order the walk met them.
        std::istringstream lines(result.out);
        std::string out;
        std::set<std::string> kept;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("kept: "))
                kept.insert(line);
            else
                out += line + "\n";
        }
        EXPECT_EQ(kept, (std::set<std::string>{"kept: " + tmp + "/old (in use)", "kept: " + tmp + "/young (too young)"}));
        const std::string deleted = dryRun ? "would delete: " : "deleted: ";
        const std::string expected =
            deleted + tmp + "/older-middle (for the size budget)\n" + deleted + tmp +
            "/middle (for the size budget)\n" +
            (dryRun ? "Would delete 2 files, 2000 bytes (2.0 KiB), and 0 folders. Nothing was changed.\n"
                    : "Removed 2 files, 2000 bytes (2.0 KiB), and 0 folders.\n") +
            "The size budget of 1.0 KiB (1024 bytes) " + (dryRun ? "could not be met" : "was not met") +
            ": 2.0 KiB (2000 bytes) " + (dryRun ? "would be left" : "is left") +
            "; what is left is in use (1 file), younger than 1h (1 file), or kept for other reasons; "
            "--verbose names each.\n" +
            (dryRun ? "Would keep 2 entries.\n" : "Kept 2 entries.\n");
        EXPECT_EQ(out, expected);
    }
}

// A share of the file system that holds the folder: a tmpfs of 100 KiB in a
// mount namespace of the command's own, so 25% is 25600 bytes.
TEST_F(CliBudget, ShareOfTheFolderFileSystem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    if (!canMoveClock())
        GTEST_SKIP() << kNoFakeTime;
    moveClock();
    const std::string folder = tmp;
    inChild = [folder] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=100k") != 0)
            return false;
        // Ten times larger files, so that blocks count for little.
        for (const AgedFile &aged : kFiles) {
            const std::string path = folder + "/" + aged.name;
            const UniqueFd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!made || ::ftruncate(made.get(), 10 * kFileBytes) != 0 || !usedLater(path, aged.used))
                return false;
        }
        return true;
    };
    const CliResult result = run({"clean", "--json", "--older-than", "7d", "--max-size", "25%"});
    if (result.status == kChildSetUpFailed)
        GTEST_SKIP() << "no tmpfs can be mounted in a mount namespace of its own here";
    EXPECT_EQ(result.status, 1) << result.err;
    const nlohmann::json report = result.json();
    const nlohmann::json &budget = report.at("size_budget");
    EXPECT_EQ(budget.at("limit"), 25600);
    EXPECT_EQ(budget.at("files_removed"), 2);
    EXPECT_EQ(budget.at("bytes_left"), 20000);
    EXPECT_EQ(budget.at("met"), true);
    EXPECT_EQ(keptReasons(report), (std::map<std::string, std::string>{{"middle", "too young"}, {"young", "too young"}}));
    // Nothing of the private tmpfs shows outside it.
    EXPECT_TRUE(namesLeft().empty());
}

// Sizes and shares that cannot be used stop the command before it deletes
// anything, as an age that cannot be does.
TEST_F(CliBudget, UnusableBudgetsAreRefused)
{
    const struct {
        const char *settings;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"", {"--max-size", "2x"},
         "belmarin-cli: --max-size: '2x' is not a size (try 500M, 2G, 1.5GiB, a number of bytes, 25%, or infinity) "
         "(see belmarin-cli --help)\n"},
        {"", {"--max-size", "101%"},
         "belmarin-cli: --max-size: '101%' is too large a size (a share is at most 100%) (see belmarin-cli --help)\n"},
        {"", {"--max-size-older-than", "soon"},
         "belmarin-cli: --max-size-older-than: 'soon' is not an age (try 7d, 12h, 1d12h, 90min, or a number of "
         "seconds) (see belmarin-cli --help)\n"},
        {"MaxSize=lots\n", {},
         "belmarin-cli: CONF:1: MaxSize=lots: not a size (try 500M, 2G, 1.5GiB, a number of bytes, 25%, or "
         "infinity)\nbelmarin-cli: nothing was cleaned: the settings must be put right first\n"},
        {"MaxSizeMinimumAge=later\n", {},
         "belmarin-cli: CONF:1: MaxSizeMinimumAge=later: not an age (try 7d, 12h, 1d12h, 90min, or a number of "
         "seconds)\nbelmarin-cli: nothing was cleaned: the settings must be put right first\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(refusedClean(c.settings, c.args), c.message);
    }
}

}  // namespace
}  // namespace belmarin::test
