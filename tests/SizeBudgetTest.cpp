// The size budget of a clean on a real tree through the real services,
// their clock moved ahead: the files it takes, the folders they leave empty,
// and a dry run that counts the same beforehand.
#include "cleaner/TempCleaner.h"
#include "platform/linux/LinuxOsServices.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <initializer_list>
#include <string>

namespace belmarin {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Entries made now are three hours old to these services.
class ThreeHoursAhead : public LinuxOsServices {
protected:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now() + hours(3); }
};

// Files of 1000 bytes, each last used its time `later` than now: to the
// services, three hours less that old.
struct AgedFile {
    const char *relative;
    seconds later;
};

bool agedFiles(const test::ScratchDir &scratch, std::initializer_list<AgedFile> files)
{
    for (const AgedFile &file : files) {
        const std::string path = scratch.makeFile(file.relative, 1000);
        const auto when = std::chrono::system_clock::now() + file.later;
        const timespec at{static_cast<time_t>(std::chrono::duration_cast<seconds>(when.time_since_epoch()).count()),
                          0};
        const timespec times[2] = {at, at};
        if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    }
    return true;
}

// A clean under `rules` through `os`, as belmarin-cli runs one, or as the
// window does: Scan, then Clean.
CleanReport cleanWith(OsServices &os, const CleanRules &rules, bool asTheWindowDoes = false)
{
    TempCleaner cleaner(os);
    EXPECT_TRUE(cleaner.locateTempDir());
    cleaner.setRules(rules);
    if (!asTheWindowDoes)
        return cleaner.scanAndClean();
    cleaner.scan();
    return cleaner.clean();
}

bool exists(const std::string &path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// sub/old goes by the usual rules (3h against 2h45min); sub/newer (2h30)
// only for the budget, which then leaves sub empty; young (30min) is below
// the budget's hour. The dry run must count sub among the folders that go:
// the budget's deletes carry on the same clean.
TEST(SizeBudget, FilesTakenForItEmptyTheirFolderAndADryRunCountsTheSame)
{
    const struct {
        bool dryRun;
        bool asTheWindowDoes;  // Scan, then Clean, then a walk to count what is left
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.dryRun ? "dry run" : "clean") + (c.asTheWindowDoes ? ", as the window" : ""));
        test::ScratchDir scratch;
        test::ScopedTmpdir tmpdir{scratch.path()};
        ASSERT_TRUE(agedFiles(scratch, {{"sub/old", seconds(0)}, {"sub/newer", minutes(30)}, {"young", minutes(150)}}));
        CleanRules rules;
        rules.minimumAge = hours(2) + minutes(45);
        rules.dryRun = c.dryRun;
        rules.maxSize = {SizeLimit::Kind::bytes, 1500};
        rules.countLeftByWalking = c.asTheWindowDoes;
        ThreeHoursAhead os;
        const CleanReport report = cleanWith(os, rules, c.asTheWindowDoes);
        EXPECT_EQ(report.filesRemoved, 2);
        EXPECT_EQ(report.bytesRecovered, 2000);
        EXPECT_EQ(report.dirsRemoved, 1);
        ASSERT_TRUE(report.budget);
        EXPECT_EQ(report.budget->limit, 1500);
        EXPECT_EQ(report.budget->filesRemoved, 1);
        EXPECT_EQ(report.budget->bytesRecovered, 1000);
        EXPECT_EQ(report.budget->bytesLeft, 1000);
        EXPECT_TRUE(report.budget->met());
        ASSERT_EQ(report.kept.size(), 1U);
        EXPECT_EQ(report.kept[0].path(), scratch / "young");
        EXPECT_EQ(report.kept[0].reason, KeepReason::tooYoung);
        EXPECT_EQ(report.filesLeft, c.dryRun ? 3 : 1);
        EXPECT_EQ(exists(scratch / "sub"), c.dryRun);
        EXPECT_EQ(exists(scratch / "sub/newer"), c.dryRun);
        EXPECT_TRUE(exists(scratch / "young"));
    }
}

// The window may Clean again without a Scan between: what the first left,
// as its count walked it, is what the second measures against the budget.
TEST(SizeBudget, ASecondCleanMeasuresWhatTheFirstLeft)
{
    test::ScratchDir scratch;
    test::ScopedTmpdir tmpdir{scratch.path()};
    ASSERT_TRUE(agedFiles(scratch, {{"a", seconds(0)}, {"b", minutes(30)}, {"c", hours(1)}}));
    ThreeHoursAhead os;
    TempCleaner cleaner(os);
    ASSERT_TRUE(cleaner.locateTempDir());
    CleanRules rules;
    rules.minimumAge = std::chrono::days(7);
    rules.maxSize = {SizeLimit::Kind::bytes, 2500};
    cleaner.setRules(rules);
    cleaner.scan();
    const CleanReport first = cleaner.clean();
    EXPECT_EQ(first.budget->filesRemoved, 1);
    EXPECT_EQ(first.budget->bytesLeft, 2000);
    const CleanReport second = cleaner.clean();
    EXPECT_EQ(second.filesRemoved, 0);
    EXPECT_EQ(second.budget->bytesLeft, 2000);
    EXPECT_TRUE(second.budget->met());
    EXPECT_FALSE(exists(scratch / "a"));
    EXPECT_TRUE(exists(scratch / "b"));
    EXPECT_TRUE(exists(scratch / "c"));
}

// Within the budget nothing more goes, and a share of a file system whose
// size the services cannot tell takes nothing.
TEST(SizeBudget, TakesNothingWithinItOrWithoutItsSize)
{
    const struct {
        const char *name;
        SizeLimit limit;
        std::optional<std::int64_t> bytes;
    } cases[] = {
        {"within it", {SizeLimit::Kind::bytes, 4000}, 4000},
        {"no size told", {SizeLimit::Kind::share, 100}, std::nullopt},
    };
    // Services that cannot tell the size of the folder's file system.
    class SizeUnknown : public ThreeHoursAhead {
    public:
        std::optional<std::uint64_t> fileSystemSize() override { return std::nullopt; }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir scratch;
        test::ScopedTmpdir tmpdir{scratch.path()};
        ASSERT_TRUE(agedFiles(scratch, {{"a", seconds(0)}, {"b", minutes(30)}}));
        CleanRules rules;
        rules.minimumAge = std::chrono::days(7);
        rules.maxSize = c.limit;
        SizeUnknown os;
        const CleanReport report = cleanWith(os, rules);
        EXPECT_EQ(report.filesRemoved, 0);
        ASSERT_TRUE(report.budget);
        EXPECT_EQ(report.budget->limit, c.bytes);
        EXPECT_EQ(report.budget->bytesLeft, 2000);
        EXPECT_EQ(report.budget->met(), c.bytes.has_value());
        EXPECT_TRUE(exists(scratch / "a"));
        EXPECT_TRUE(exists(scratch / "b"));
    }
}

}  // namespace
}  // namespace belmarin
