// How a pattern's trailing dots and spaces count, on every platform: the
// matcher is the same everywhere, and the Windows build also checks it
// against the system's own matching.
#include "platform/Wildcard.h"

#include <gtest/gtest.h>

namespace belmarin {
namespace {

// Each case pairs a pattern with a form that must select exactly the same names, checked name by
// name over the fixed list; for example "*.txt. " must behave as "*.txt" on all ten names.
TEST(WildcardTrailingDotsAndSpaces, SelectAsThePatternWithoutThem)
{
    const struct {
        const char *pattern;
        const char *sameAs;
    } cases[] = {
        {"*. ", "*"},      {"*  ", "*"},      {"aa? ", "aa?"},   {"*..", "*."},      {"* .", "*."},
        {"*. .", "*."},    {"a.txt ", "a.txt"}, {"a.txt.", "a.txt."}, {"*.txt. ", "*.txt"}, {"a?.. ", "a?"},
    };
    // The names cover no extension, several dots, a leading dot and an inner space, so any change
    // in how a trailing dot or space is read shows on at least one of them.
    const char *names[] = {"a", "aa", "aab", "aa.b", "a.txt", "ab.txt", "noext", "x.y.z", ".hidden", "a b"};
    for (const auto &c : cases) {
        for (const char *name : names)
            EXPECT_EQ(matchesWildcard(name, c.pattern), matchesWildcard(name, c.sameAs))
                << "'" << c.pattern << "' and '" << c.sameAs << "' on " << name;
    }
}

// The expected results are fixed by hand: "a.txt  " on "A.TXT" shows that matching ignores case,
// and " a" failing on "a" shows that a leading space is kept.
TEST(WildcardTrailingDotsAndSpaces, TrimmedPatternsSelectTheRightNames)
{
    const struct {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"*. ", "a.b", true},    {"*..", "a.b", false},  {"*..", "noext", true}, {"* .", "x.y.z", false},
        {"aa? ", "aab", true},   {"aa? ", "aa", true},   {"aa? ", "aabc", false}, {"a.txt  ", "A.TXT", true},
        {"a b", "a b", true},    {" a", "a", false},     {"a.", "a", true},      {"a..", "a.b", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesWildcard(c.name, c.pattern), c.matches) << "'" << c.pattern << "' on " << c.name;
}

// A pattern of only dots and spaces, the empty one included, must match nothing, not even "." or
// "..".
TEST(WildcardTrailingDotsAndSpaces, PatternOfOnlyDotsAndSpacesMatchesNoName)
{
    for (const char *pattern : {"", ".", "..", " ", ". .", "   "}) {
        for (const char *name : {"a", ".", "..", "a.b"})
            EXPECT_FALSE(matchesWildcard(name, pattern)) << "'" << pattern << "' on " << name;
    }
}

}  // namespace
}  // namespace belmarin
