#include "cleaner/KeepPatterns.h"

#include "platform/NameCase.h"
#include "platform/PathNames.h"

#include <algorithm>
#include <vector>

namespace belmarin {

namespace {

std::string_view withoutTrailingSlashes(std::string_view pattern)
{
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.remove_suffix(1);
    return pattern;
}

// Matches a pattern against a path, remembering every (pattern, path)
// position pair already found not to match, so that no pair is tried twice
// and a pattern full of stars stays within pattern length x path length.
class Matcher {
public:
    Matcher(std::string_view pattern, std::string_view path)
        : pattern_(pattern), path_(path), failed_((pattern.size() + 1) * (path.size() + 1), false)
    {
    }

    bool matches() { return from(0, 0); }

private:
    bool from(std::size_t p, std::size_t s)
    {
        if (failed_[p * (path_.size() + 1) + s])
            return false;
        const bool matched = step(p, s);
        if (!matched)
            failed_[p * (path_.size() + 1) + s] = true;
        return matched;
    }

    bool step(std::size_t p, std::size_t s)
    {
        if (p == pattern_.size())
            return s == path_.size();
        if (pattern_.compare(p, 2, "**") == 0) {
            // "**/" may stand for no folder at all.
            if (p + 2 < pattern_.size() && pattern_[p + 2] == '/' && from(p + 3, s))
                return true;
            for (std::size_t next = s; next <= path_.size(); ++next)
                if (from(p + 2, next))
                    return true;
            return false;
        }
        if (pattern_[p] == '*') {
            for (std::size_t next = s; next <= path_.size(); ++next) {
                if (from(p + 1, next))
                    return true;
                if (next < path_.size() && path_[next] == '/')
                    break;
            }
            return false;
        }
        return s < path_.size() && path_[s] == pattern_[p] && from(p + 1, s + 1);
    }

    std::string_view pattern_;
    std::string_view path_;
    std::vector<bool> failed_;
};

bool matchFrom(std::string_view pattern, std::string_view path) { return Matcher(pattern, path).matches(); }

// A pattern or a path with "/" as its only separator and, where case does not
// count, in upper case, so that the matcher compares bytes as they are.
std::string normalised(std::string_view text, PathRules rules)
{
    std::string result = rules.ignoresCase ? upperCaseName(text) : std::string(text);
    if (rules.backslashSeparates)
        std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool absolute(std::string_view pattern, PathRules rules)
{
    if (pattern.front() == '/')
        return true;
    // "C:" names a drive, or the working folder on it.
    const bool driveLetter = pattern.size() >= 2 && pattern[1] == ':' &&
                             ((pattern[0] >= 'A' && pattern[0] <= 'Z') || (pattern[0] >= 'a' && pattern[0] <= 'z'));
    return rules.backslashSeparates && driveLetter;
}

}  // namespace

std::optional<std::string> keepPatternProblem(std::string_view pattern, PathRules rules)
{
    if (pattern.empty())
        return "an empty pattern";
    const std::string spelt = normalised(pattern, {rules.backslashSeparates, false});
    if (absolute(spelt, rules))
        return "an absolute path; patterns are relative to the temporary folder";
    const std::vector<std::string_view> names = namesOfPath(spelt, '/');
    if (!std::all_of(names.begin(), names.end(), isPlainName))
        return "an empty, \".\" or \"..\" name";
    return std::nullopt;
}

bool matchesKeepPattern(std::string_view pattern, std::string_view relativePath, PathRules rules)
{
    return matchFrom(withoutTrailingSlashes(normalised(pattern, rules)), normalised(relativePath, rules));
}

KeepPatterns::KeepPatterns(const std::vector<std::string> &patterns, PathRules rules) : rules_(rules)
{
    for (const std::string &pattern : patterns)
        patterns_.emplace_back(withoutTrailingSlashes(normalised(pattern, rules)));
}

bool KeepPatterns::keeps(std::string_view path) const
{
    const std::string normalisedPath = normalised(path, rules_);
    std::string_view relativePath = normalisedPath;
    while (!relativePath.empty() && relativePath.back() == '/')
        relativePath.remove_suffix(1);
    for (const std::string &pattern : patterns_) {
        // The path itself, then each folder above it.
        for (std::size_t end = relativePath.size(); end != std::string_view::npos && end > 0;
             end = relativePath.rfind('/', end - 1)) {
            if (matchFrom(pattern, relativePath.substr(0, end)))
                return true;
        }
    }
    return false;
}

}  // namespace belmarin
