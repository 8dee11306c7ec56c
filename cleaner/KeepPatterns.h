// The user's keep patterns: wildcards on a path relative to the temporary
// folder. "*" matches any run of characters within one name, "**" any run
// that may cross "/", and "**/" may also match nothing, so "**/x" keeps "x"
// at the top as well as deeper down. As in a shell, "?" matches one character
// and "[...]" one character of a set: "[abc]", a range "[a-z]", or any but
// those listed "[!x]" ("[^x]"); neither matches "/", and a "[" that no "]"
// closes within its name stands for itself. Everything else stands for itself:
// there is no escape ("\" separates names on Windows), so "[*]" matches a "*".
#pragma once

#include "platform/OsServices.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// How paths are spelt and names compared where the patterns apply.
struct PathRules {
    bool backslashSeparates = false;  // "\" is a separator, the same as "/"
    bool ignoresCase = false;         // "Keep" and "keep" name the same entry
};

// Windows takes both separators and ignores case; POSIX systems do neither.
inline constexpr PathRules kSystemPathRules{kPathSeparator == '\\', kPathSeparator == '\\'};

// Why `pattern` cannot be used, or nothing when it can: it must not be empty,
// absolute, or hold an empty, "." or ".." name (it could never match a path
// the cleaner sees), nor a class such as "[[:digit:]]", which a shell knows
// and this matcher does not.
std::optional<std::string> keepPatternProblem(std::string_view pattern, PathRules rules = kSystemPathRules);

// True when `pattern` matches the whole of `relativePath`.
bool matchesKeepPattern(std::string_view pattern, std::string_view relativePath, PathRules rules = kSystemPathRules);

// The patterns compiled together, matched in one pass over a path.
class KeepAutomaton;

class KeepPatterns {
public:
    KeepPatterns() = default;
    // Patterns that keepPatternProblem() accepts; a trailing "/" is dropped.
    explicit KeepPatterns(const std::vector<std::string> &patterns, PathRules rules = kSystemPathRules);

    bool empty() const { return automaton_ == nullptr; }

    // True when a pattern matches `relativePath` or one of the folders above
    // it: a kept folder keeps all it holds. Several threads may ask at once.
    // Each thread remembers how its last path matched at each of its
    // folders, so that a path sharing folders with it is matched only from
    // where the two part.
    bool keeps(std::string_view relativePath) const;

private:
    std::shared_ptr<const KeepAutomaton> automaton_;  // none without patterns
};

}  // namespace belmarin
