#include "cleaner/KeepPatterns.h"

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

}  // namespace

std::optional<std::string> keepPatternProblem(std::string_view pattern)
{
    if (pattern.empty())
        return "an empty pattern";
    if (pattern.front() == '/')
        return "an absolute path; patterns are relative to the temporary folder";
    std::string_view rest = withoutTrailingSlashes(pattern);
    while (!rest.empty()) {
        const std::size_t end = rest.find('/');
        const std::string_view name = rest.substr(0, end);
        if (name.empty() || name == "." || name == "..")
            return "an empty, \".\" or \"..\" name";
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return std::nullopt;
}

bool matchesKeepPattern(std::string_view pattern, std::string_view relativePath)
{
    return matchFrom(withoutTrailingSlashes(pattern), relativePath);
}

KeepPatterns::KeepPatterns(const std::vector<std::string> &patterns)
{
    for (const std::string &pattern : patterns)
        patterns_.emplace_back(withoutTrailingSlashes(pattern));
}

bool KeepPatterns::keeps(std::string_view relativePath) const
{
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
