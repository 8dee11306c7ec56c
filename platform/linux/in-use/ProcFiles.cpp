/*
 * Helpers for reading /proc text: whole files read in chunks, fields taken one at a time from the
 * front of a line, and devices parsed from "major:minor".
 */
#include "platform/linux/in-use/ProcFiles.h"

#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>

namespace belmarin {

std::string readAll(int at, const char *name)
{
    const UniqueFd fd(::openat(at, name, O_RDONLY | O_CLOEXEC));
    return fd ? readAll(fd.get()) : std::string();
}

std::string readAll(int fd)
{
    std::string text;
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // An error ends the loop just as end of file does, keeping what was read before it.
        if (n <= 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return text;
}

std::string_view nextField(std::string_view &line)
{
    // A run of blanks counts as one separator, and a line of only blanks is emptied.
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    // For the last field find gives npos, which is clamped to the size. Example: "  12 34" yields
    // "12" and leaves " 34".
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

std::optional<dev_t> deviceOf(std::string_view text, int base)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto major = numberOf<unsigned int>(text.substr(0, colon), base);
    const auto minor = numberOf<unsigned int>(text.substr(colon + 1), base);
    // Both halves must be whole numbers in the base: "08:01" in base 16 gives 8 and 1, while "8"
    // alone gives nothing.
    if (!major || !minor)
        return std::nullopt;
    return makedev(*major, *minor);
}

}  // namespace belmarin
