#include "cleaner/Settings.h"

#include "cleaner/KeepPatterns.h"
#include "cleaner/WholeFolders.h"
#include "cleaner/ValueText.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace belmarin {

namespace {

using valuetext::isSpace;
using valuetext::takeDigits;
using valuetext::trimmed;

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;


// Paths are UTF-8 inside the program; Windows would read a plain string in
// its ANSI code page.
std::filesystem::path utf8Path(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

struct TimeUnit {
    std::string_view name;
    std::int64_t microseconds;
};

// systemd's units. Where one name starts another, the longer comes first, so
// the first match is the whole unit ("ms" before "m", "min" before "m").
constexpr std::int64_t kSecond = kMicrosecondsPerSecond;
constexpr std::int64_t kDay = 24 * 3600 * kSecond;
constexpr TimeUnit kUnits[] = {
    {"seconds", kSecond},       {"second", kSecond},        {"sec", kSecond},         {"s", kSecond},
    {"minutes", 60 * kSecond},  {"minute", 60 * kSecond},   {"min", 60 * kSecond},    {"months", 2629800 * kSecond},
    {"month", 2629800 * kSecond}, {"M", 2629800 * kSecond}, {"msec", 1000},           {"ms", 1000},
    {"m", 60 * kSecond},        {"hours", 3600 * kSecond},  {"hour", 3600 * kSecond}, {"hr", 3600 * kSecond},
    {"h", 3600 * kSecond},      {"days", kDay},             {"day", kDay},            {"d", kDay},
    {"weeks", 7 * kDay},        {"week", 7 * kDay},         {"w", 7 * kDay},          {"years", 31557600 * kSecond},
    {"year", 31557600 * kSecond}, {"y", 31557600 * kSecond}, {"usec", 1},             {"us", 1},
    {"\xC2\xB5s", 1},           {"\xCE\xBCs", 1},
};

bool addTo(std::int64_t &total, std::int64_t amount) { return !__builtin_add_overflow(total, amount, &total); }

enum class SpanResult { ok, malformed, tooLong };

// One number with its unit, or with none for seconds, taken off the front of `text`.
SpanResult takePart(std::string_view &text, std::int64_t &total)
{
    const std::string_view whole = takeDigits(text);
    std::string_view fraction;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        fraction = takeDigits(text);
    }
    if (whole.empty() && fraction.empty())
        return SpanResult::malformed;
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    std::int64_t unit = kSecond;
    for (const TimeUnit &candidate : kUnits) {
        if (text.starts_with(candidate.name)) {
            unit = candidate.microseconds;
            text.remove_prefix(candidate.name.size());
            break;
        }
    }
    std::int64_t part = 0;
    for (const char digit : whole)
        if (__builtin_mul_overflow(part, 10, &part) || !addTo(part, digit - '0'))
            return SpanResult::tooLong;
    if (__builtin_mul_overflow(part, unit, &part))
        return SpanResult::tooLong;
    std::int64_t share = unit;
    for (const char digit : fraction) {
        share /= 10;
        if (!addTo(part, (digit - '0') * share))
            return SpanResult::tooLong;
    }
    return addTo(total, part) ? SpanResult::ok : SpanResult::tooLong;
}

SpanResult spanMicroseconds(std::string_view text, std::int64_t &total)
{
    total = 0;
    text = trimmed(text);
    if (text.empty())
        return SpanResult::malformed;
    if (text == "infinity") {
        total = std::numeric_limits<std::int64_t>::max();
        return SpanResult::ok;
    }
    while (!text.empty()) {
        if (const SpanResult result = takePart(text, total); result != SpanResult::ok)
            return result;
        while (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
    }
    return SpanResult::ok;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// Where the comment in `text` starts: the first '#' or ';' after white
// space. Others belong to the value, as in "build#1/**".
std::size_t commentStart(std::string_view text)
{
    for (std::size_t i = 1; i < text.size(); ++i)
        if ((text[i] == '#' || text[i] == ';') && isSpace(text[i - 1]))
            return i;
    return std::string_view::npos;
}

// A value as the user meant it: what follows '=' without its comment, and
// without one pair of quotes around all of it.
struct ValueRead {
    std::string_view value;         // when there is no quote problem
    std::string_view quoteProblem;  // why a quote at an end has no partner; empty when none
};

// The same for every key, so that no key takes a comment or quotes as its
// own. `written` is all that follows '='.
ValueRead readValue(std::string_view written)
{
    const std::string_view start = trimmed(written);
    if (start.empty() || !isQuote(start.front())) {
        const std::string_view value = trimmed(written.substr(0, commentStart(written)));
        if (!value.empty() && isQuote(value.back()))
            return {{}, "the quote that ends the value was never opened"};
        return {value, {}};
    }
    const std::size_t closing = start.find(start.front(), 1);
    if (closing == std::string_view::npos)
        return {{}, "the quote that starts the value is never closed"};
    const std::string_view after = start.substr(closing + 1);
    if (!trimmed(after.substr(0, commentStart(after))).empty())
        return {{}, "text follows the closing quote"};
    return {start.substr(1, closing - 1), {}};
}

bool isKnownKey(std::string_view key)
{
    return key == "MinimumAge" || key == "Keep" || key == "Whole" || key == "MaxSize" || key == "MaxSizeMinimumAge";
}

std::optional<SettingsProblem> applyAge(std::string_view value, std::optional<std::chrono::seconds> &age)
{
    if (const auto parsed = parseAge(value)) {
        age = *parsed;
        return std::nullopt;
    }
    return SettingsProblem{SettingsProblemKind::badAge, 0, {}, ageProblem(value), {}};
}

// What is wrong with `value` for `key`, one of the known keys, or nothing;
// applies it when it is right.
std::optional<SettingsProblem> apply(std::string_view key, std::string_view value, UserSettings &settings)
{
    if (key == "MinimumAge")
        return applyAge(value, settings.minimumAge);
    if (key == "MaxSizeMinimumAge")
        return applyAge(value, settings.maxSizeMinimumAge);
    if (key == "MaxSize") {
        if (const auto limit = parseSizeLimit(value)) {
            settings.maxSize = *limit;
            return std::nullopt;
        }
        return SettingsProblem{SettingsProblemKind::badSize, 0, {}, sizeLimitProblem(value), {}};
    }
    const bool whole = key == "Whole";
    if (auto problem = whole ? wholePatternProblem(value) : keepPatternProblem(value))
        return SettingsProblem{SettingsProblemKind::badPattern, 0, {}, *problem, {}};
    (whole ? settings.whole : settings.keep).emplace_back(value);
    return std::nullopt;
}

// What is wrong with the line `key`=`written`, or nothing; applies it when it is right.
std::optional<SettingsProblem> applyLine(std::string_view key, std::string_view written, UserSettings &settings)
{
    if (!isKnownKey(key))
        return SettingsProblem{SettingsProblemKind::unknownKey, 0, {}, {}, {}};
    const ValueRead read = readValue(written);
    if (!read.quoteProblem.empty())
        return SettingsProblem{SettingsProblemKind::unmatchedQuote, 0, {}, std::string(read.quoteProblem), {}};
    return apply(key, read.value, settings);
}

std::string describe(const SettingsProblem &problem)
{
    switch (problem.kind) {
    case SettingsProblemKind::unreadable:
        return "cannot be read (" + problem.detail + ")";
    case SettingsProblemKind::notKeyValue:
        return "not a Key=Value line";
    case SettingsProblemKind::badAge:
    case SettingsProblemKind::badSize:
        return problem.detail.starts_with("is ") ? problem.detail.substr(3) : problem.detail;
    case SettingsProblemKind::badPattern:
        return "not a usable pattern: " + problem.detail;
    case SettingsProblemKind::unknownKey:
        return "unknown setting (known: MinimumAge, Keep, Whole, MaxSize, MaxSizeMinimumAge)";
    case SettingsProblemKind::unmatchedQuote:
        return "unmatched quote: " + problem.detail + " (quote the whole value, or none of it)";
    case SettingsProblemKind::danglingLink:
        return "its link target is missing (" + problem.detail + ")";
    }
    return {};
}

LoadedSettings fileProblem(const std::string &path, SettingsProblemKind kind, std::string detail)
{
    LoadedSettings loaded;
    loaded.path = path;
    SettingsProblem problem{kind, 0, {}, std::move(detail), {}};
    problem.text = path + ": " + describe(problem);
    loaded.problems.push_back(std::move(problem));
    return loaded;
}

LoadedSettings unreadable(const std::string &path, std::string detail)
{
    return fileProblem(path, SettingsProblemKind::unreadable, std::move(detail));
}

std::string utf8Text(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The symbolic link on the way to `path`, itself included, whose target is
// missing: the target as written, after the link's own path when the link is
// a folder above. Nothing when `path` is simply not there.
std::optional<std::string> danglingLink(const std::filesystem::path &path)
{
    std::filesystem::path prefix;
    for (const std::filesystem::path &part : path) {
        prefix /= part;
        std::error_code error;
        const std::filesystem::file_type own = std::filesystem::symlink_status(prefix, error).type();
        if (own == std::filesystem::file_type::not_found)
            return std::nullopt;
        if (own != std::filesystem::file_type::symlink ||
            std::filesystem::status(prefix, error).type() != std::filesystem::file_type::not_found)
            continue;
        const std::string target = utf8Text(std::filesystem::read_symlink(prefix, error));
        return prefix == path ? target : utf8Text(prefix) + " -> " + target;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::chrono::seconds> parseAge(std::string_view text)
{
    std::int64_t microseconds = 0;
    if (spanMicroseconds(text, microseconds) != SpanResult::ok)
        return std::nullopt;
    // Rounded up: a shorter age would let younger files go.
    const std::int64_t seconds =
        microseconds / kMicrosecondsPerSecond + (microseconds % kMicrosecondsPerSecond != 0 ? 1 : 0);
    return std::chrono::seconds{seconds};
}

std::string ageProblem(std::string_view text)
{
    std::int64_t microseconds = 0;
    switch (spanMicroseconds(text, microseconds)) {
    case SpanResult::ok:
        return {};
    case SpanResult::tooLong:
        return "is too long an age (say infinity to keep everything)";
    case SpanResult::malformed:
        break;
    }
    return "is not an age (try 7d, 12h, 1d12h, 90min, or a number of seconds)";
}

LoadedSettings parseSettings(std::string_view text, const std::string &origin)
{
    LoadedSettings loaded;
    loaded.path = origin;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        std::optional<SettingsProblem> problem;
        if (const std::size_t equals = line.find('='); equals == std::string_view::npos)
            problem = SettingsProblem{SettingsProblemKind::notKeyValue, 0, {}, {}, {}};
        else
            problem = applyLine(trimmed(line.substr(0, equals)), line.substr(equals + 1), loaded.settings);
        if (!problem)
            continue;
        problem->line = lineNumber;
        problem->lineText = line;
        problem->text = origin + ":" + std::to_string(lineNumber) + ": " + std::string(line) + ": " + describe(*problem);
        loaded.problems.push_back(std::move(*problem));
    }
    return loaded;
}

std::string settingsFilePath()
{
    const std::string folder = userConfigFolder();
    if (folder.empty())
        return {};
    return utf8Text(utf8Path(folder) / "belmarin" / "belmarin.conf");
}

LoadedSettings loadSettings(const std::string &pathText)
{
    const std::filesystem::path path = utf8Path(pathText);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Only a file that is not there means the defaults; anything else the
    // user put there and meant. A link to nothing (a moved dotfiles folder)
    // would otherwise drop their Keep= lines without a word.
    if (path.empty() || status.type() == std::filesystem::file_type::not_found) {
        if (std::optional<std::string> target = danglingLink(path))
            return fileProblem(pathText, SettingsProblemKind::danglingLink, std::move(*target));
        LoadedSettings defaults;
        defaults.path = pathText;
        return defaults;
    }
    if (error)
        return unreadable(pathText, error.message());
    if (status.type() != std::filesystem::file_type::regular)
        return unreadable(pathText, "not a file");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return unreadable(pathText, std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        return unreadable(pathText, "a read failed");
    return parseSettings(text.str(), pathText);
}

CleanRules cleanRulesFrom(const UserSettings &settings, CleanRules base, std::chrono::seconds ageWhenUnset)
{
    base.minimumAge = settings.minimumAge.value_or(ageWhenUnset);
    base.keep = settings.keep;
    base.whole = settings.whole;
    base.maxSize = settings.maxSize.value_or(SizeLimit{});
    base.maxSizeMinimumAge = settings.maxSizeMinimumAge.value_or(kDefaultMaxSizeMinimumAge);
    return base;
}

}  // namespace belmarin
