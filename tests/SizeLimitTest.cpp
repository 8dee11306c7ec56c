// The size budget's values: sizes and shares as written, in the settings
// file and as rules, on tables of inputs.
#include "cleaner/Settings.h"
#include "cleaner/SizeLimit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace belmarin {
namespace {

// Sizes are read in powers of 1024, so "500M" is 500 × 1024 × 1024 = 524,288,000 bytes.
constexpr std::uint64_t kKiB = 1024;

// For each text, parseSizeLimit and sizeLimitProblem must agree: a text that parses has no
// problem, and one that does not has one. Shares are kept in hundredths of a percent, so "12.5%"
// becomes 1250 and "0.01%" becomes 1. "7E" is 7 × 2^60 bytes, which fits below 2^63 − 1, while
// "8E" is 2^63 and does not.
TEST(SizeLimit, ReadsSizesInThousandTwentyFoursAndShares)
{
    using Kind = SizeLimit::Kind;
    const struct {
        const char *text;
        std::optional<SizeLimit> limit;
    } cases[] = {
        {"0", SizeLimit{Kind::bytes, 0}},
        {"1500", SizeLimit{Kind::bytes, 1500}},
        {"1500B", SizeLimit{Kind::bytes, 1500}},
        {"2K", SizeLimit{Kind::bytes, 2 * kKiB}},
        {"2k", SizeLimit{Kind::bytes, 2 * kKiB}},
        {"500M", SizeLimit{Kind::bytes, 500 * kKiB * kKiB}},
        {"500MiB", SizeLimit{Kind::bytes, 500 * kKiB * kKiB}},
        {" 2G ", SizeLimit{Kind::bytes, 2 * kKiB * kKiB * kKiB}},
        {"1.5G", SizeLimit{Kind::bytes, 3 * kKiB * kKiB * kKiB / 2}},
        {"2 T", SizeLimit{Kind::bytes, 2 * kKiB * kKiB * kKiB * kKiB}},
        {"7E", SizeLimit{Kind::bytes, 7 * kKiB * kKiB * kKiB * kKiB * kKiB * kKiB}},
        {"25%", SizeLimit{Kind::share, 2500}},
        {"12.5%", SizeLimit{Kind::share, 1250}},
        {"0.01%", SizeLimit{Kind::share, 1}},
        {"100%", SizeLimit{Kind::share, 10000}},
        {"infinity", SizeLimit{Kind::none, 0}},
        // Not sizes: no number, a unit of 1000s, a time, a share past the
        // whole or finer than a hundredth, more than 2^63 - 1 bytes.
        {"", std::nullopt},
        {"M", std::nullopt},
        {"500MB", std::nullopt},
        {"2x", std::nullopt},
        {"1h", std::nullopt},
        {"-5", std::nullopt},
        {"101%", std::nullopt},
        {"12.345%", std::nullopt},
        {"8E", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &c : cases) {
        // The text is quoted in the message so that the empty and blank-padded cases can be told
        // apart.
        EXPECT_EQ(parseSizeLimit(c.text), c.limit) << '"' << c.text << '"';
        EXPECT_EQ(sizeLimitProblem(c.text).empty(), c.limit.has_value()) << '"' << c.text << '"';
    }
}

// A byte limit stands whatever the file system's size. A share takes amount / 10000 of that size:
// 2500 of 102,400 is 25,600 bytes. A share of UINT64_MAX stops at INT64_MAX. A share with no size
// told, and the kind none, both give no byte limit.
TEST(SizeLimit, ShareOfAFileSystemInBytes)
{
    using Kind = SizeLimit::Kind;
    const struct {
        SizeLimit limit;
        std::optional<std::uint64_t> fileSystem;
        std::optional<std::int64_t> bytes;
    } cases[] = {
        {{Kind::bytes, 4096}, std::nullopt, 4096},
        {{Kind::share, 2500}, 102400, 25600},
        {{Kind::share, 1}, 10000, 1},
        {{Kind::share, 10000}, UINT64_MAX, INT64_MAX},     // no overflow
        {{Kind::share, 5000}, UINT64_MAX, INT64_MAX},
        {{Kind::share, 2500}, std::nullopt, std::nullopt},  // the size could not be told
        {{Kind::none, 0}, 102400, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(limitBytes(c.limit, c.fileSystem), c.bytes) << c.limit.amount;
}

// An empty text gives the default budget and minimum age. A bad value gives exactly one problem,
// on its own line, and the line with the problem is what counts.
TEST(SizeLimit, SettingsSetTheBudgetAndItsMinimumAge)
{
    const struct {
        const char *text;
        SizeLimit maxSize;
        std::chrono::seconds minimumAge;
        std::size_t problemLine;  // 0 for none
    } cases[] = {
        {"", {}, kDefaultMaxSizeMinimumAge, 0},
        {"MaxSize=2G\n", {SizeLimit::Kind::bytes, 2 * kKiB * kKiB * kKiB}, std::chrono::hours(1), 0},
        {"MaxSize=\"25%\" # of /tmp\nMaxSizeMinimumAge=10min\n", {SizeLimit::Kind::share, 2500},
         std::chrono::minutes(10), 0},
        {"MaxSize=1G\nMaxSize=infinity\n", {}, kDefaultMaxSizeMinimumAge, 0},  // the last line wins
        {"MinimumAge=7d\nMaxSize=lots\n", {}, kDefaultMaxSizeMinimumAge, 2},
        {"MaxSizeMinimumAge=soon\n", {}, kDefaultMaxSizeMinimumAge, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedSettings loaded = parseSettings(c.text, "conf");
        ASSERT_EQ(loaded.problems.size(), c.problemLine == 0 ? 0U : 1U);
        if (c.problemLine != 0) {
            EXPECT_EQ(loaded.problems[0].line, c.problemLine);
            // With a problem, no rules are built or checked.
            continue;
        }
        CleanRules base;
        // dryRun is not set by these settings, so it must come through from the base.
        base.dryRun = true;
        // The rules start from the base, and the settings change only the budget's size and
        // minimum age.
        const CleanRules rules = cleanRulesFrom(loaded.settings, base);
        EXPECT_EQ(rules.maxSize, c.maxSize);
        EXPECT_EQ(rules.maxSizeMinimumAge, c.minimumAge);
        EXPECT_TRUE(rules.dryRun);
    }
}

}  // namespace
}  // namespace belmarin
