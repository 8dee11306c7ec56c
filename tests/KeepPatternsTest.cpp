// KeepPatterns::keeps(), which matches in one pass and carries what it
// matched from one path to the next, against the patterns matched folder by
// folder, one whole path at a time.
#include "cleaner/KeepPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace belmarin {
namespace {

constexpr PathRules kPosix{false, false};
constexpr PathRules kWindows{true, true};

// Whether a pattern matches `path` or a folder above it, each matched alone
// as a whole path.
bool keptFolderByFolder(const std::vector<std::string> &patterns, std::string path, PathRules rules)
{
    if (rules.backslashSeparates)
        std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    for (std::size_t end = path.size(); end != std::string::npos && end > 0; end = path.rfind('/', end - 1)) {
        for (const std::string &pattern : patterns)
            if (matchesKeepPattern(pattern, path.substr(0, end), rules))
                return true;
    }
    return false;
}

// Paths asked one after another, so that each shares folders with the last,
// or only bytes, or nothing; each with the answer.
struct Asked {
    const char *path;
    bool kept;
};

struct WalkCase {
    std::vector<std::string> patterns;
    PathRules rules;
    std::vector<Asked> walk;
};

TEST(KeepPatterns, AnswersAsTheFoldersMatchedOneByOne)
{
    const WalkCase cases[] = {
        {{"**/cache"},
         kPosix,
         {{"a/b/cache/x", true},
          {"a/b/cache", true},
          {"a/b/cachex/y", false},
          {"a/b", false},
          {"cache", true},
          {"a/b/cache/x/y/z", true},
          {"a/c/d", false},
          {"a/b/cache/", true}}},
        // "keeper" shares bytes with "keep" but no folder.
        {{"keep"},
         kPosix,
         {{"keep/a/b", true},
          {"keeper/a", false},
          {"keep/a", true},
          {"keep", true},
          {"kee/p", false},
          {"keep//x", true}}},
        {{"a/**/z"},
         kPosix,
         {{"a/z", true},
          {"a/b/c/z", true},
          {"a/b/c/zz", false},
          {"a/b/c/z/q", true},
          {"a/bz", false},
          {"a", false},
          {"a/z/deeper", true}}},
        // Several patterns at once, "*" within a name only.
        {{"**/*.pid", "x*y*z", "dir/*"},
         kPosix,
         {{"x.pid", true},
          {"a/b/x.pid", true},
          {"a/b/x.pidx", false},
          {"xaaybbz/in", true},
          {"xaay/bbz", false},
          {"dir", false},
          {"dir/a/b", true},
          {"dirt/a", false}}},
        // One character, sets, a negated set, a "[" never closed.
        {{"?.log", "[!a]*/in", "file[1/x", "core.[0-9]*"},
         kPosix,
         {{"b.log", true},
          {"ab.log", false},
          {"b/in", true},
          {"a/in", false},
          {"名/in", true},
          {"名字/in/deeper", true},
          {"file[1/x", true},
          {"file1/x", false},
          {"core.7/a", true},
          {"core.x/a", false}}},
        // A character, not a byte; half a character is none.
        {{"[à-ü]*", "**/?.c"},
         kPosix,
         {{"é/x/yz", true},
          {"e/x/yz", false},
          {"\xC3x/yz", false},
          {"ab/cd/é.c", true},
          {"ab/cd/\xC3\xA9\xA9.c", false},
          {"ab/\xC3.c/d", true}}},
        // Windows: "\" separates and case does not count.
        {{"Cache\\*", "**/*.LOCK"},
         kWindows,
         {{"cache\\A\\b", true},
          {"CACHE/x", true},
          {"cachex\\y", false},
          {"dir\\sub\\a.lock", true},
          {"dir\\sub\\a.locks", false},
          {"dir/SUB\\A.Lock\\inside", true}}},
        // A "/" first ends no folder, not even one that "*" would match.
        {{"*"}, kPosix, {{"/a", false}, {"//a", false}, {"a/", true}, {"/", false}}},
        // On POSIX a "\" is part of a name, and case counts.
        {{"Cache\\*"}, kPosix, {{"Cache\\x", true}, {"Cache/x", false}, {"cache\\x", false}}},
    };
    for (const WalkCase &c : cases) {
        const KeepPatterns patterns(c.patterns, c.rules);
        for (const Asked &asked : c.walk) {
            EXPECT_EQ(keptFolderByFolder(c.patterns, asked.path, c.rules), asked.kept)
                << c.patterns[0] << " on " << asked.path;
            EXPECT_EQ(patterns.keeps(asked.path), asked.kept) << c.patterns[0] << " on " << asked.path;
        }
    }
}

// Every path of up to three names from a few awkward ones.
std::vector<std::string> pathsOfNames(const std::vector<std::string> &names)
{
    std::vector<std::string> paths;
    for (const std::string &first : names) {
        paths.push_back(first);
        for (const std::string &second : names) {
            paths.push_back(first + "/" + second);
            for (const std::string &third : names)
                paths.push_back(first + "/" + second + "/" + third);
        }
    }
    return paths;
}

// The same paths walked down, walked up, and in turns from both ends, so
// that each call shares a folder, a few bytes or nothing with the last.
std::vector<std::string> walkedEveryWay(const std::vector<std::string> &paths)
{
    std::vector<std::string> walk = paths;
    walk.insert(walk.end(), paths.rbegin(), paths.rend());
    for (std::size_t front = 0, back = paths.size(); front < back; ++front) {
        walk.push_back(paths[front]);
        if (--back > front)
            walk.push_back(paths[back]);
    }
    return walk;
}

TEST(KeepPatterns, AnswersTheSameWhateverWasAskedBefore)
{
    const std::vector<std::string> names = {"a", "ab", "b.lock", "名", "\xC3", "[x", "Keep", "."};
    const struct {
        std::vector<std::string> patterns;
        PathRules rules;
    } cases[] = {
        {{"**"}, kPosix},           {{"**/b.lock"}, kPosix},     {{"a/**/a"}, kPosix},
        {{"**/a/**/a*"}, kPosix},   {{"*/名"}, kPosix},          {{"a*/?"}, kPosix},
        {{"[!a]/*"}, kPosix},       {{"[a-z]*/[^a]"}, kPosix},   {{"[x", "a/ab/[x"}, kPosix},
        {{"*b*", "a/a/a"}, kPosix}, {{"keep/**/b.*"}, kWindows}, {{"**/ab/**"}, kWindows},
        {{"keep"}, kPosix},
    };
    const std::vector<std::string> walk = walkedEveryWay(pathsOfNames(names));
    for (const auto &c : cases) {
        const KeepPatterns patterns(c.patterns, c.rules);
        for (const std::string &path : walk)
            ASSERT_EQ(patterns.keeps(path), keptFolderByFolder(c.patterns, path, c.rules))
                << c.patterns[0] << " on " << path;
    }
}

// What a thread remembers belongs to one set of patterns: another set, or a
// new one where an old one was, starts afresh.
TEST(KeepPatterns, RemembersPathsForEachSetOfPatterns)
{
    const KeepPatterns folders({"a/b"});
    const KeepPatterns files({"a/b/c.txt"});
    EXPECT_TRUE(folders.keeps("a/b/c.txt"));
    EXPECT_TRUE(files.keeps("a/b/c.txt"));
    EXPECT_TRUE(folders.keeps("a/b/d.txt"));
    EXPECT_FALSE(files.keeps("a/b/d.txt"));

    std::optional<KeepPatterns> reused;
    reused.emplace(std::vector<std::string>{"x/**"});
    EXPECT_TRUE(reused->keeps("x/y/z"));
    reused.reset();
    reused.emplace(std::vector<std::string>{"y"});  // most likely at the same address
    EXPECT_FALSE(reused->keeps("x/y/z"));
    EXPECT_TRUE(reused->keeps("y/z"));

    const KeepPatterns copy = folders;
    EXPECT_TRUE(copy.keeps("a/b/e"));
    EXPECT_FALSE(copy.keeps("a/c"));
}

// Two threads ask of the same patterns at once, step by step, each walking
// its own paths: neither disturbs what the other remembers.
TEST(KeepPatterns, AnswersEachThreadOnItsOwn)
{
    const std::vector<std::string> patternList = {"**/keep/**/*.lock", "[a-c]"};
    const KeepPatterns patterns(patternList);
    const std::vector<std::string> names = {"keep", "x.lock", "b", "d", "keep2"};
    const std::vector<std::string> down = walkedEveryWay(pathsOfNames(names));
    std::vector<std::string> up(down.rbegin(), down.rend());  // as many steps as `down`
    for (std::string &path : up)
        path = "d/" + path;

    std::barrier inStep(2);
    const auto walkAndCompare = [&](const std::vector<std::string> &walk, int &wrong) {
        for (const std::string &path : walk) {
            inStep.arrive_and_wait();
            if (patterns.keeps(path) != keptFolderByFolder(patternList, path, kSystemPathRules))
                ++wrong;
        }
    };
    int wrongDown = 0;
    int wrongUp = 0;
    std::thread other(walkAndCompare, std::cref(up), std::ref(wrongUp));
    walkAndCompare(down, wrongDown);
    other.join();
    EXPECT_EQ(wrongDown, 0);
    EXPECT_EQ(wrongUp, 0);
}

// 3,000 folders of 255-byte names, each path asked from the top down and
// then from the bottom up, as a clean asks: kept below a folder near the top,
// by its last name only, or not at all.
TEST(KeepPatterns, MatchesFarBelowTheTop)
{
    constexpr std::size_t kDepth = 3000;
    const std::string name(255, 'n');
    std::string deepest = "top";
    std::vector<std::size_t> ends;
    for (std::size_t depth = 1; depth < kDepth; ++depth) {
        deepest += "/" + name;
        ends.push_back(deepest.size());
    }
    const auto keptOnTheWay = [&](const KeepPatterns &patterns) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < 2 * ends.size(); ++i) {
            const std::size_t end = i < ends.size() ? ends[i] : ends[2 * ends.size() - 1 - i];
            kept += patterns.keeps(std::string_view(deepest.data(), end)) ? 1 : 0;
        }
        return kept;
    };
    const KeepPatterns belowTop({"top/n*n"});
    EXPECT_EQ(keptOnTheWay(belowTop), 2 * ends.size());
    EXPECT_FALSE(belowTop.keeps("top"));

    const KeepPatterns lastName({"**/*.lock"});
    EXPECT_EQ(keptOnTheWay(lastName), 0U);
    EXPECT_TRUE(lastName.keeps(deepest + "/x.lock"));
    EXPECT_FALSE(lastName.keeps(deepest + "/x.locks"));
    EXPECT_TRUE(lastName.keeps(deepest + "/x.lock/inside"));

    const KeepPatterns nowhere({"**/n*x/**"});
    EXPECT_EQ(keptOnTheWay(nowhere), 0U);
    EXPECT_TRUE(nowhere.keeps(deepest + "x/in"));
}

}  // namespace
}  // namespace belmarin
