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

// One character of UTF-8 text: its code point and how many bytes it takes.
// A byte that starts no well-formed sequence is a character of its own, with
// a value above every code point, so that it matches only itself.
struct Character {
    char32_t value;
    std::size_t size;
};

Character characterAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const Character single{static_cast<char32_t>(0x110000 + lead), 1};
    if (lead < 0x80)
        return {lead, 1};
    // The bytes that follow, and the smallest second byte, that each lead takes:
    // anything less would spell a shorter sequence the long way.
    std::size_t size = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        value = lead & 0x0FU;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07U;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return single;
    }
    if (text.size() - at < size || byte(at + 1) < low || byte(at + 1) > high)
        return single;
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0U) != 0x80U)
            return single;
        value = (value << 6) | (byte(at + i) & 0x3FU);
    }
    return {value, size};
}

bool isNegation(char c) { return c == '!' || c == '^'; }

// Where the set that the "[" at `open` starts is closed, as a shell reads it:
// a "!" or "^" first negates it, a "]" first (after that) is one of the set.
// Nothing when no "]" closes it within the name: then the "[" is itself.
std::optional<std::size_t> setEnd(std::string_view pattern, std::size_t open)
{
    std::size_t at = open + 1;
    if (at < pattern.size() && isNegation(pattern[at]))
        ++at;
    if (at < pattern.size() && pattern[at] == ']')
        ++at;
    for (; at < pattern.size() && pattern[at] != '/'; ++at) {
        if (pattern[at] == ']')
            return at;
    }
    return std::nullopt;
}

// True when `c` is one of the set "[...]" from `open` to `close`: a member
// such as "a", or a range such as "a-z"; a "-" first or last is itself.
bool inSet(std::string_view pattern, std::size_t open, std::size_t close, char32_t c)
{
    std::size_t at = open + 1;
    const bool negated = isNegation(pattern[at]);
    if (negated)
        ++at;
    bool found = false;
    while (at < close) {
        const Character first = characterAt(pattern, at);
        at += first.size;
        if (at + 1 < close && pattern[at] == '-') {
            const Character last = characterAt(pattern, at + 1);
            at += 1 + last.size;
            found = found || (first.value <= c && c <= last.value);
        } else {
            found = found || first.value == c;
        }
    }
    return found != negated;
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
        const bool nameGoesOn = s < path_.size() && path_[s] != '/';
        if (pattern_[p] == '?')
            return nameGoesOn && from(p + 1, s + characterAt(path_, s).size);
        if (pattern_[p] == '[') {
            if (const auto close = setEnd(pattern_, p)) {
                if (!nameGoesOn)
                    return false;
                const Character c = characterAt(path_, s);
                return inSet(pattern_, p, *close, c.value) && from(*close + 1, s + c.size);
            }
        }
        return s < path_.size() && path_[s] == pattern_[p] && from(p + 1, s + 1);
    }

    std::string_view pattern_;
    std::string_view path_;
    std::vector<bool> failed_;
};

// True when a set names a class, an equivalence or a collating element, such
// as "[[:digit:]]": this matcher would take it as a set of the name's
// characters followed by a "]", not what whoever wrote it meant.
bool namesCharacterClass(std::string_view pattern)
{
    for (std::size_t at = pattern.find('['); at != std::string_view::npos; at = pattern.find('[', at + 1)) {
        const auto close = setEnd(pattern, at);
        if (!close)
            continue;
        const std::string_view members = pattern.substr(at + 1, *close - at - 1);
        for (std::size_t inner = members.find('['); inner != std::string_view::npos;
             inner = members.find('[', inner + 1)) {
            const char kind = inner + 1 < members.size() ? members[inner + 1] : '\0';
            if ((kind == ':' || kind == '=' || kind == '.') && inner + 2 < members.size() && members.back() == kind)
                return true;
        }
        at = *close;
    }
    return false;
}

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
    if (namesCharacterClass(spelt))
        return "a character class such as [:digit:]; list the characters instead, as in [0-9]";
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
