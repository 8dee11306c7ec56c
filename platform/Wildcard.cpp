#include "platform/Wildcard.h"

#include <string>
#include <vector>

namespace belmarin {

namespace {

enum class Kind {
    Literal,
    Star,     // any run
    DosStar,  // any run that leaves the name's last dot alone
    DosQm,    // one character, or none at a dot or the end
    DosDot,   // a dot, or the end of the name
};

struct Token {
    Kind kind;
    char literal = 0;
};

std::vector<Token> tokenize(std::string_view pattern)
{
    std::vector<Token> tokens;
    tokens.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '?')
            tokens.push_back({Kind::DosQm});
        else if (c == '*')
            tokens.push_back({next == '.' ? Kind::DosStar : Kind::Star});
        else if (c == '.' && (next == '*' || next == '?' || next == '\0'))
            tokens.push_back({Kind::DosDot});
        else
            tokens.push_back({Kind::Literal, c});
    }
    return tokens;
}

// The pattern as the system matches it: trailing dots and spaces go, and a
// dot comes back when the pattern ended with one. Empty when nothing is left.
std::string_view trimmedPattern(std::string_view pattern, std::string &storage)
{
    const std::size_t kept = pattern.find_last_not_of(". ");
    if (kept == std::string_view::npos)
        return {};
    if (kept + 1 == pattern.size())
        return pattern;
    if (pattern.back() != '.')
        return pattern.substr(0, kept + 1);
    storage.assign(pattern.substr(0, kept + 1));
    storage.push_back('.');
    return storage;
}

char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool matchesWildcard(std::string_view name, std::string_view pattern)
{
    std::string storage;
    pattern = trimmedPattern(pattern, storage);
    if (pattern.empty())
        return false;
    // The patterns every scan uses; no need to build a table for them.
    if (pattern == "*" || pattern == "*.*")
        return true;

    const std::vector<Token> tokens = tokenize(pattern);
    const std::size_t n = name.size();
    const std::size_t lastDot = name.rfind('.');

    // matches[i][j]: tokens from i on match the name from j on. Filled from
    // the back so that stars never backtrack more than once per cell.
    const std::size_t width = n + 1;
    std::vector<bool> matches((tokens.size() + 1) * width, false);
    const auto at = [&](std::size_t i, std::size_t j) { return matches[i * width + j]; };
    matches[tokens.size() * width + n] = true;

    for (std::size_t i = tokens.size(); i-- > 0;) {
        const Token &token = tokens[i];
        for (std::size_t j = width; j-- > 0;) {
            const bool more = j < n;
            bool result = false;
            switch (token.kind) {
            case Kind::Literal:
                result = more && foldCase(name[j]) == foldCase(token.literal) && at(i + 1, j + 1);
                break;
            case Kind::Star:
                result = at(i + 1, j) || (more && at(i, j + 1));
                break;
            case Kind::DosStar:
                result = at(i + 1, j) || (more && j != lastDot && at(i, j + 1));
                break;
            case Kind::DosQm:
                result = (!more || name[j] == '.') ? at(i + 1, j) : at(i + 1, j + 1);
                break;
            case Kind::DosDot:
                result = !more ? at(i + 1, j) : (name[j] == '.' && at(i + 1, j + 1));
                break;
            }
            matches[i * width + j] = result;
        }
    }
    return at(0, 0);
}

}  // namespace belmarin
