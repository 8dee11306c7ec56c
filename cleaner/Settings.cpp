#include "cleaner/Settings.h"

#include "cleaner/KeepPatterns.h"
#include "cleaner/UserFolders.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace belmarin {

namespace {

constexpr std::int64_t kLongestAge = std::int64_t{100} * 366 * 24 * 3600;

// Paths are UTF-8 inside the program; Windows would read a plain string in
// its ANSI code page.
std::filesystem::path utf8Path(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> unitSeconds(char unit)
{
    switch (unit) {
    case 's':
        return 1;
    case 'm':
        return 60;
    case 'h':
        return 3600;
    case 'd':
        return 24 * 3600;
    case 'w':
        return 7 * 24 * 3600;
    default:
        return std::nullopt;
    }
}

// What is wrong with `key`=`value`, or nothing; applies it when it is right.
std::optional<std::string> apply(std::string_view key, std::string_view value, UserSettings &settings)
{
    if (key == "MinimumAge") {
        const auto age = parseAge(value);
        if (!age)
            return "not an age: use 0, or a whole number with s, m, h, d or w, such as 7d";
        settings.minimumAge = *age;
        return std::nullopt;
    }
    if (key == "Keep") {
        if (auto problem = keepPatternProblem(value))
            return "not a usable pattern: " + *problem;
        settings.keep.emplace_back(value);
        return std::nullopt;
    }
    return "unknown setting (known: MinimumAge, Keep)";
}

}  // namespace

std::optional<std::chrono::seconds> parseAge(std::string_view text)
{
    if (text == "0")
        return std::chrono::seconds{0};
    if (text.size() < 2)
        return std::nullopt;
    const auto unit = unitSeconds(text.back());
    const std::string_view digits = text.substr(0, text.size() - 1);
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (!unit || error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' ||
        count > kLongestAge / *unit)
        return std::nullopt;
    return std::chrono::seconds{count * *unit};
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
        const std::string where = origin + ":" + std::to_string(lineNumber) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            loaded.problems.push_back(where + std::string(line) + ": not a Key=Value line; ignored");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (auto problem = apply(key, value, loaded.settings))
            loaded.problems.push_back(where + std::string(line) + ": " + *problem + "; ignored");
    }
    return loaded;
}

std::string settingsFilePath()
{
    const std::string folder = userConfigFolder();
    if (folder.empty())
        return {};
    const std::u8string file = (utf8Path(folder) / "belmarin" / "belmarin.conf").u8string();
    return {file.begin(), file.end()};
}

LoadedSettings loadSettings(const std::string &pathText)
{
    const std::filesystem::path path = utf8Path(pathText);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        LoadedSettings defaults;
        defaults.path = pathText;
        return defaults;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file || !std::filesystem::is_regular_file(path, error)) {
        LoadedSettings unreadable;
        unreadable.path = pathText;
        unreadable.problems.push_back(pathText + ": cannot be read; the defaults apply");
        return unreadable;
    }
    return parseSettings(text.str(), pathText);
}

}  // namespace belmarin
