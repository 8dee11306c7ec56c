// The wildcard matcher against the system's own matching: FindFirstFileW on
// a folder of names, for a table of patterns made of letters, "*", "?", dots
// and spaces. The system is the oracle, except where Wine is known to match
// otherwise than Windows.
#include "platform/Wildcard.h"
#include "platform/win32/Win32Handle.h"
#include "tests/windows/Win32TempFolderFixture.h"

#include <cstdio>
#include <iterator>
#include <set>

namespace belmarin::test {
namespace {

using Names = std::set<std::string>;

// Each a valid 8.3 name, so that no short name of another shape can match a
// pattern the long name does not.
const char *const kNames[] = {"a", "aa", "aab", "aa.b", "ab.txt", "abc.tx", "b.c", "noext", "x.txt", "ab"};

const char *const kPatterns[] = {
    "*",      "*.*",    "*.",     "*. ",   "*..",   "* .",    "*. .",   "*  ",     "aa?",       "aa? ",
    "aa?.",   "aa?..",  "a*",     "a*.",   "?",     "??",     "???",    "??.",     "*.txt",     "*.txt.",
    "*.txt ", "*.tx?",  "a?.*",   "*b*",   "a.*",   "*.?",    "?.*",    "a b*",    "AB.TXT",    "ab.txt. .",
    "*a",     "*.b",    "noext.", "noext..", "n*.", "x.txt ", "?b",     "a?",      "*.??",      "??.??? ",
    "*b",     "a*b",    "*.c",    "b.*",   "*T",    "A*",     "*X*",    "noext ",  "*.TX",      "aa.*",
    "a.b*",   "*.t*",
};

Names systemMatches(const std::string &folder, const char *pattern)
{
    Names names;
    // Without the long-path prefix: the system treats the pattern as it
    // treats any name a user types.
    WIN32_FIND_DATAW data{};
    const UniqueFindHandle find(::FindFirstFileW(toWide(folder + "\\" + pattern).c_str(), &data));
    if (!find)
        return names;
    do {
        const std::string name = toUtf8(data.cFileName);
        if (name != "." && name != "..")
            names.insert(name);
    } while (::FindNextFileW(find.get(), &data));
    return names;
}

Names matcherMatches(const char *pattern)
{
    Names names;
    for (const char *name : kNames) {
        if (matchesWildcard(name, pattern))
            names.insert(name);
    }
    return names;
}

bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// Wine (8.0) lacks three of Windows' rules: "?" also matching nothing at a dot
// or the end, a closing "." also matching the end, and "*" before a closing
// "." leaving the last dot alone. Its answers for such patterns are no oracle;
// the matcher's own tests cover them.
bool wineMatchesLikeWindows(std::string_view pattern)
{
    return pattern.find('?') == std::string_view::npos && !pattern.ends_with('.');
}

TEST(WildcardOracle, MatcherSelectsWhatTheSystemSelects)
{
    ScratchDir scratch;
    for (const char *name : kNames)
        scratch.makeFile(name);
    const bool wine = underWine();
    int compared = 0;
    for (const char *pattern : kPatterns) {
        if (wine && !wineMatchesLikeWindows(pattern))
            continue;
        EXPECT_EQ(matcherMatches(pattern), systemMatches(scratch.path(), pattern)) << "'" << pattern << "'";
        ++compared;
    }
    if (wine)
        std::printf("Under Wine: %d of %zu patterns compared with the system\n", compared, std::size(kPatterns));
    EXPECT_GE(compared, 25);
}

}  // namespace
}  // namespace belmarin::test
