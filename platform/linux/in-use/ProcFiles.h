// Reading the text files of /proc: whole files, lines, blank-separated fields
// and the numbers in them.
#pragma once

#include <sys/types.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace belmarin {

// The whole of `name` below the folder `at`; empty when it cannot be read.
std::string readAll(int at, const char *name);
// The rest of the open file `fd`.
std::string readAll(int fd);

// The next blank-separated field of `line`, consumed.
std::string_view nextField(std::string_view &line);

template <typename Visit>
void forEachLine(std::string_view text, const Visit &visit)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        visit(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The whole of `text` as a number, or nothing.
template <typename Number>
std::optional<Number> numberOf(std::string_view text, int base = 10)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A device written "major:minor", in hexadecimal (maps, locks) or decimal
// (mountinfo).
std::optional<dev_t> deviceOf(std::string_view text, int base);

}  // namespace belmarin
