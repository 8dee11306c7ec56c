// How large the temporary folder may stay after a clean: a size, or a share
// of the file system that holds it. Sizes count in 1024s, as every size the
// program shows does (KiB, MiB, GiB).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace belmarin {

struct SizeLimit {
    enum class Kind {
        none,   // "infinity": no limit, even where the settings set one
        bytes,  // `amount` bytes
        share,  // `amount` hundredths of a percent of the file system's size
    };
    Kind kind = Kind::none;
    std::uint64_t amount = 0;

    bool operator==(const SizeLimit &) const = default;
};

// A number of bytes with an optional unit, 1024-based: B, K, M, G, T, P, E,
// in either case, optionally followed by "iB" ("500M", "2GiB", "1.5g"); a
// percentage up to 100 with at most two decimals ("25%", "12.5%"); or
// "infinity". Nothing for anything else, or beyond 2^63 - 1 bytes.
std::optional<SizeLimit> parseSizeLimit(std::string_view text);

// Why `text` is not a size limit, for a message after the quoted text.
// Empty when it is one.
std::string sizeLimitProblem(std::string_view text);

// The limit in bytes on a file system of `fileSystemBytes`, which a share
// needs. Nothing for no limit, or for a share when the size is unknown.
std::optional<std::int64_t> limitBytes(const SizeLimit &limit, std::optional<std::uint64_t> fileSystemBytes);

}  // namespace belmarin
