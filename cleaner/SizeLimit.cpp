/*
 * Turns the text of a size limit into a kind and an amount, explains why a text is refused, and
 * converts a limit into bytes. parse() does the work for both parseSizeLimit() and
 * sizeLimitProblem(). It trims the text and accepts "infinity" as no limit. Otherwise it takes a
 * number split at its point, followed by either "%" or a 1024-based unit. Byte amounts are built
 * with overflow checks and refused above INT64_MAX. Shares are kept in hundredths of a percent, so
 * limitBytes() can scale a file system's size without passing 64 bits.
 */
#include "cleaner/SizeLimit.h"

#include "cleaner/ValueText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace belmarin {

namespace {

constexpr std::uint64_t kAllPercent = 100 * 100;  // in hundredths of a percent

using valuetext::takeDigits;
using valuetext::trimmed;

// A number with an optional fraction, split at its point; false when there
// are no digits.
bool takeNumber(std::string_view &text, std::string_view &whole, std::string_view &fraction)
{
    whole = takeDigits(text);
    fraction = {};
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        fraction = takeDigits(text);
    }
    // A lone "." has no digits and fails, while "5." and ".5" both pass with one part empty.
    return !whole.empty() || !fraction.empty();
}

// How many bytes the unit `text` stands for; nothing when it is none.
std::optional<std::uint64_t> unitBytes(std::string_view text)
{
    if (text.empty() || text == "B")
        return 1;
    static constexpr std::array letters{'K', 'M', 'G', 'T', 'P', 'E'};
    const char letter = text.front() >= 'a' && text.front() <= 'z' ? static_cast<char>(text.front() - 'a' + 'A')
                                                                   : text.front();
    const std::string_view rest = text.substr(1);
    // A unit is only a bare letter or the letter followed by exactly "iB", so "KB" or "kib" is
    // refused.
    if (!rest.empty() && rest != "iB")
        return std::nullopt;
    std::uint64_t bytes = 1;
    for (const char candidate : letters) {
        // One multiplication per letter tried: K stops after one pass at 1024, M at 1024^2, and so
        // on up to E at 1024^6. A letter not in the list runs out and gives nothing.
        bytes *= 1024;
        if (candidate == letter)
            return bytes;
    }
    return std::nullopt;
}

// `whole`.`fraction` times `unit`, rounded down; nothing beyond INT64_MAX.
std::optional<std::uint64_t> scaled(std::string_view whole, std::string_view fraction, std::uint64_t unit)
{
    std::uint64_t value = 0;
    for (const char digit : whole)
        if (__builtin_mul_overflow(value, 10U, &value) || __builtin_add_overflow(value, digit - '0', &value))
            return std::nullopt;
    if (__builtin_mul_overflow(value, unit, &value))
        return std::nullopt;
    // The fraction's first nine digits, as a numerator over a power of ten,
    // split so that no product passes 64 bits; finer digits are below a byte.
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 1;
    for (const char digit : fraction.substr(0, 9)) {
        numerator = numerator * 10 + static_cast<std::uint64_t>(digit - '0');
        denominator *= 10;
    }
    // For "1.5K", value is 1024, numerator 5 and denominator 10. The part is 1024/10*5 +
    // 1024%10*5/10 = 510 + 2 = 512, for a total of 1536.
    const std::uint64_t part = unit / denominator * numerator + unit % denominator * numerator / denominator;
    if (__builtin_add_overflow(value, part, &value))
        return std::nullopt;
    if (value > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return value;
}

// A percentage in hundredths of a percent: at most 100, two decimals.
std::optional<std::uint64_t> hundredthsOfPercent(std::string_view whole, std::string_view fraction)
{
    if (whole.size() > 3 || fraction.size() > 2)
        return std::nullopt;
    // For "12.5", the fraction pads to "50" and the digits "1250" are read as 1250 hundredths.
    // "100" gives 10000, the most allowed, while "100.01" gives 10001 and is too large.
    const std::string hundredths = std::string(fraction) + std::string(2 - fraction.size(), '0');
    const auto value = scaled(std::string(whole) + hundredths, {}, 1);
    if (!value || *value > kAllPercent)
        return std::nullopt;
    return value;
}

enum class LimitResult { ok, malformed, tooLarge };

LimitResult parse(std::string_view text, SizeLimit &limit)
{
    text = trimmed(text);
    if (text == "infinity") {
        limit = {SizeLimit::Kind::none, 0};
        return LimitResult::ok;
    }
    std::string_view whole;
    std::string_view fraction;
    if (!takeNumber(text, whole, fraction))
        return LimitResult::malformed;
    text = trimmed(text);
    if (text == "%") {
        // More than two decimals counts as malformed, not too large, so "12.345%" gets the message
        // listing the accepted forms.
        if (fraction.size() > 2)
            return LimitResult::malformed;
        const auto share = hundredthsOfPercent(whole, fraction);
        if (!share)
            return LimitResult::tooLarge;
        limit = {SizeLimit::Kind::share, *share};
        return LimitResult::ok;
    }
    const auto unit = unitBytes(text);
    if (!unit)
        return LimitResult::malformed;
    const auto bytes = scaled(whole, fraction, *unit);
    if (!bytes)
        return LimitResult::tooLarge;
    limit = {SizeLimit::Kind::bytes, *bytes};
    return LimitResult::ok;
}

}  // namespace

std::optional<SizeLimit> parseSizeLimit(std::string_view text)
{
    SizeLimit limit;
    if (parse(text, limit) != LimitResult::ok)
        return std::nullopt;
    return limit;
}

std::string sizeLimitProblem(std::string_view text)
{
    SizeLimit limit;
    const LimitResult result = parse(text, limit);
    if (result == LimitResult::ok)
        return {};
    if (result == LimitResult::tooLarge)
        return "is too large a size (a share is at most 100%)";
    return "is not a size (try 500M, 2G, 1.5GiB, a number of bytes, 25%, or infinity)";
}

std::optional<std::int64_t> limitBytes(const SizeLimit &limit, std::optional<std::uint64_t> fileSystemBytes)
{
    switch (limit.kind) {
    case SizeLimit::Kind::none:
        return std::nullopt;
    case SizeLimit::Kind::bytes:
        return static_cast<std::int64_t>(limit.amount);
    case SizeLimit::Kind::share:
        break;
    }
    if (!fileSystemBytes)
        return std::nullopt;
    // Split so that no product passes 64 bits: the share is at most 10000.
    const std::uint64_t size = *fileSystemBytes;
    // For a size of 12345 bytes and a share of 5000: 1*5000 + 2345*5000/10000 = 5000 + 1172 =
    // 6172, which is half the size rounded down.
    const std::uint64_t bytes = size / kAllPercent * limit.amount + size % kAllPercent * limit.amount / kAllPercent;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX));
}

}  // namespace belmarin
