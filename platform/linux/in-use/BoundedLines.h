// The lines of a /proc text file, read through a buffer of fixed size and up
// to a limit: another user may make such a file hundreds of megabytes long.
#pragma once

#include <unistd.h>

#include <cstring>
#include <span>
#include <string_view>

namespace belmarin {

struct LinesRead {
    std::size_t bytes = 0;  // of the file, at most the limit
    bool cut = false;       // the file held more than the limit
};

// Gives `visit(line, whole)` each line of the open file `fd` that ends within
// its first `limit` bytes, without the newline. A line that fills `buffer`
// comes once, cut to buffer.size() bytes, with `whole` false.
template <typename Visit>
LinesRead forEachLineWithin(int fd, std::span<char> buffer, std::size_t limit, const Visit &visit)
{
    LinesRead read;
    std::size_t held = 0;   // the start of a line not yet ended, at the buffer's start
    bool skipping = false;  // through the rest of a line given cut
    bool ended = false;
    while (!read.cut && !ended) {
        const std::size_t left = limit - read.bytes;
        const std::size_t room = buffer.size() - held;
        // One byte past the limit tells whether there was more.
        const ssize_t got = ::read(fd, buffer.data() + held, left < room ? left + 1 : room);
        ended = got == 0;
        if (got < 0)
            return read;
        std::size_t fresh = static_cast<std::size_t>(got);
        if (fresh > left) {
            read.cut = true;
            fresh = left;
        }
        read.bytes += fresh;
        std::string_view text(buffer.data(), held + fresh);
        for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
            if (!skipping)
                visit(text.substr(0, end), true);
            skipping = false;
            text.remove_prefix(end + 1);
        }
        if (!skipping && text.size() == buffer.size()) {
            visit(text, false);
            skipping = true;
        }
        held = skipping ? 0 : text.size();
        std::memmove(buffer.data(), text.data(), held);
    }
    // A last line that no newline ends.
    if (ended && held > 0)
        visit(std::string_view(buffer.data(), held), true);
    return read;
}

}  // namespace belmarin
