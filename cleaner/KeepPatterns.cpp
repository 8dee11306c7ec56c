#include "cleaner/KeepPatterns.h"

#include "platform/NameCase.h"
#include "platform/PathNames.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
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
// `into` keeps its room from one path to the next.
void spell(std::string_view text, PathRules rules, std::string &into)
{
    if (rules.ignoresCase)
        into = upperCaseName(text);
    else
        into.assign(text);
    if (rules.backslashSeparates)
        std::replace(into.begin(), into.end(), '\\', '/');
}

std::string normalised(std::string_view text, PathRules rules)
{
    std::string result;
    spell(text, rules, result);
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

namespace {

// What a step of a compiled pattern takes from the path.
enum class StepKind : unsigned char {
    byte,       // this byte
    character,  // "?": one character of a name
    set,        // "[...]": one character of a name that the set holds
    inName,     // "*": any bytes but "/", or none
    anyRun,     // "**": any bytes, or none
    noFolder,   // what starts a "**/": the "**" and its "/", or neither
    matched,    // past a pattern's end: it matches what was read
};

struct Step {
    StepKind kind;
    char byte = '\0';     // a byte's
    std::size_t set = 0;  // a set's place among the automaton's sets
};

// Sets of steps, a bit each, in runs of words.
using Word = std::uint64_t;
constexpr std::size_t kWordBits = 64;

bool holds(const Word *steps, std::size_t step) { return ((steps[step / kWordBits] >> (step % kWordBits)) & 1U) != 0; }
void add(Word *steps, std::size_t step) { steps[step / kWordBits] |= Word{1} << (step % kWordBits); }
void include(Word *steps, const Word *more, std::size_t words)
{
    for (std::size_t word = 0; word < words; ++word)
        steps[word] |= more[word];
}
bool none(const Word *steps, std::size_t words)
{
    return std::all_of(steps, steps + words, [](Word w) { return w == 0; });
}

// The steps reached at the next few bytes are kept in a ring of this many
// sets: a step lands at most one character, four bytes, ahead. A power of
// two, so that finding a byte's set is cheap.
constexpr std::size_t kAheadSets = 8;

std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// What one thread matched last with one automaton: the path, and the steps
// reached at the end of each of its folders (before a "/", and at the end of
// the path) as far as the match went, so that the next path starts from the
// deepest folder the two share.
struct RecentPath {
    struct Folder {
        std::size_t end;  // where its name ends in `path`
        bool kept;        // a pattern matches it: the match stopped there
    };

    std::optional<std::size_t> sharedFolder(std::string_view next) const;

    std::uint64_t automaton = 0;  // whose serial; 0 for none
    std::string path;
    std::vector<Folder> folders;
    std::vector<Word> reached;  // the steps at each folder's end, one after another
    std::string spelt;          // the path asked about, as the automaton's rules spell it
    std::vector<Word> ahead;    // the steps reached at the next few bytes, a ring
};

thread_local RecentPath recentPath;

// How many bytes `a` and `b` share at their start, up to `limit`, which
// neither may pass: block by block, as memcmp runs far faster than a loop.
std::size_t sharedStart(std::string_view a, std::string_view b, std::size_t limit)
{
    constexpr std::size_t kBlock = 1024;
    std::size_t same = 0;
    while (limit - same >= kBlock && std::memcmp(a.data() + same, b.data() + same, kBlock) == 0)
        same += kBlock;
    while (same < limit && a[same] == b[same])
        ++same;
    return same;
}

// The deepest folder matched so far that `next` has too, after the same
// bytes: its place in `folders`, or nothing.
std::optional<std::size_t> RecentPath::sharedFolder(std::string_view next) const
{
    if (folders.empty())
        return std::nullopt;
    const std::size_t same = sharedStart(next, path, std::min({next.size(), path.size(), folders.back().end + 1}));
    auto folder = std::upper_bound(folders.begin(), folders.end(), same,
                                   [](std::size_t at, const Folder &entry) { return at < entry.end; });
    // Only the last of those may end where `next` goes on with its name.
    while (folder != folders.begin()) {
        --folder;
        if (folder->end < next.size() && next[folder->end] == '/')
            return static_cast<std::size_t>(folder - folders.begin());
    }
    return std::nullopt;
}

// Gives back room that a longer path needed, so that what a thread holds
// stays in proportion to its last path.
template <typename Buffer>
void releaseSpare(Buffer &buffer)
{
    if (buffer.capacity() > 2 * buffer.size() + 4096)
        buffer.shrink_to_fit();
}

}  // namespace

// All patterns as one automaton over the bytes of a path: each pattern is a
// row of steps, and what has been read leads to a set of steps, a bit each. A
// pattern matches what was read when its `matched` step is in the set, so one
// pass over a path answers for it and for every folder above it.
class KeepAutomaton {
public:
    KeepAutomaton(const std::vector<std::string> &patterns, PathRules rules);

    bool keeps(std::string_view relativePath) const;

private:
    void compile(std::string_view pattern);
    void enter(Word *steps, std::size_t step) const;
    bool walk(std::string_view path, std::size_t folders, const Word *reached, RecentPath &recent) const;
    void read(const Word *steps, std::string_view path, std::size_t at, Word *ring) const;
    void readCharacter(const Word *steps, std::string_view path, std::size_t at, Word *ring) const;
    bool matches(const Word *steps) const;

    const std::uint64_t serial_;  // what a thread's RecentPath belongs to; an address may be reused
    const PathRules rules_;
    std::vector<Step> steps_;
    std::vector<std::string> sets_;     // each "[...]" as written
    std::size_t words_ = 0;             // in a set of steps
    std::vector<Word> start_;           // the steps reached before the path
    std::vector<Word> matched_;         // the `matched` steps
    std::vector<Word> takers_;          // for each byte value, the steps that read that byte
    std::vector<Word> characterSteps_;  // "?" and "[...]", which read a character
    std::vector<Word> onward_;          // for each step, the steps reached once it has read
};

KeepAutomaton::KeepAutomaton(const std::vector<std::string> &patterns, PathRules rules)
    : serial_(nextSerial()), rules_(rules)
{
    std::vector<std::size_t> firsts;
    for (const std::string &pattern : patterns) {
        firsts.push_back(steps_.size());
        compile(withoutTrailingSlashes(normalised(pattern, rules)));
    }
    words_ = (steps_.size() + kWordBits - 1) / kWordBits;
    start_.assign(words_, 0);
    for (const std::size_t first : firsts)
        enter(start_.data(), first);
    matched_.assign(words_, 0);
    takers_.assign(256 * words_, 0);
    characterSteps_.assign(words_, 0);
    onward_.assign(steps_.size() * words_, 0);
    for (std::size_t step = 0; step < steps_.size(); ++step) {
        const StepKind kind = steps_[step].kind;
        const bool run = kind == StepKind::inName || kind == StepKind::anyRun;
        for (unsigned byte = 0; byte < 256; ++byte) {
            const bool takes = (kind == StepKind::byte && static_cast<unsigned char>(steps_[step].byte) == byte) ||
                               (kind == StepKind::inName && byte != '/') || kind == StepKind::anyRun;
            if (takes)
                add(takers_.data() + byte * words_, step);
        }
        if (kind == StepKind::character || kind == StepKind::set)
            add(characterSteps_.data(), step);
        if (kind == StepKind::matched)
            add(matched_.data(), step);
        else
            enter(onward_.data() + step * words_, run ? step : step + 1);  // a run may go on
    }
}

// The steps in the order Matcher reads the pattern, so both match the same.
void KeepAutomaton::compile(std::string_view pattern)
{
    for (std::size_t p = 0; p < pattern.size();) {
        if (pattern.compare(p, 2, "**") == 0) {
            if (p + 2 < pattern.size() && pattern[p + 2] == '/')
                steps_.push_back({StepKind::noFolder});
            steps_.push_back({StepKind::anyRun});
            p += 2;
            continue;
        }
        const auto close = pattern[p] == '[' ? setEnd(pattern, p) : std::nullopt;
        if (close) {
            sets_.emplace_back(pattern.substr(p, *close + 1 - p));
            steps_.push_back({StepKind::set, '\0', sets_.size() - 1});
            p = *close + 1;
            continue;
        }
        if (pattern[p] == '*')
            steps_.push_back({StepKind::inName});
        else if (pattern[p] == '?')
            steps_.push_back({StepKind::character});
        else
            steps_.push_back({StepKind::byte, pattern[p]});
        ++p;
    }
    steps_.push_back({StepKind::matched});
}

// Adds `step` to `steps` with those it leads to without reading a byte:
// past a "*" or "**" that matches nothing, past a "**/" that is no folder.
void KeepAutomaton::enter(Word *steps, std::size_t step) const
{
    while (!holds(steps, step)) {
        add(steps, step);
        const StepKind kind = steps_[step].kind;
        if (kind == StepKind::noFolder) {
            add(steps, step + 1);  // its "**", and the "/" that follows it
            add(steps, step + 2);
            step += 3;
        } else if (kind == StepKind::inName || kind == StepKind::anyRun) {
            ++step;
        } else {
            return;
        }
    }
}

bool KeepAutomaton::keeps(std::string_view relativePath) const
{
    RecentPath &recent = recentPath;
    if (recent.automaton != serial_) {
        recent.automaton = serial_;
        recent.folders.clear();
        recent.reached.clear();
        recent.ahead.assign(words_ * kAheadSets, 0);
    }
    std::string_view path = relativePath;
    if (rules_.backslashSeparates || rules_.ignoresCase) {
        spell(relativePath, rules_, recent.spelt);
        releaseSpare(recent.spelt);
        path = recent.spelt;
    }
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty())
        return false;

    // Below a folder the last path had too, the answer may be known already.
    const std::optional<std::size_t> shared = recent.sharedFolder(path);
    if (!shared)
        return walk(path, 0, start_.data(), recent);
    const Word *reached = recent.reached.data() + *shared * words_;
    if (recent.folders[*shared].kept)
        return true;
    if (none(reached, words_))
        return false;
    return walk(path, *shared + 1, reached, recent);
}

// Matches `path` on from the end of the first `folders` folders of the last
// path, where `reached` are the steps reached (from the start when none),
// noting the steps reached at the end of each further folder.
bool KeepAutomaton::walk(std::string_view path, std::size_t folders, const Word *reached, RecentPath &recent) const
{
    const std::size_t from = folders == 0 ? 0 : recent.folders[folders - 1].end;
    Word *const ring = recent.ahead.data();
    std::fill(recent.ahead.begin(), recent.ahead.end(), Word{0});
    std::copy_n(reached, words_, ring + from % kAheadSets * words_);  // before `reached` may move
    recent.folders.resize(folders);
    recent.reached.resize(folders * words_);
    recent.path.resize(from);
    recent.path.append(path.substr(from));
    releaseSpare(recent.path);
    releaseSpare(recent.folders);
    releaseSpare(recent.reached);

    for (std::size_t at = from;; ++at) {
        Word *const steps = ring + at % kAheadSets * words_;
        const bool folderEnds = at == path.size() || path[at] == '/';
        if (folderEnds && (folders == 0 || at > from)) {
            // A "/" first ends no folder.
            const bool matched = at > 0 && matches(steps);
            recent.folders.push_back({at, matched});
            recent.reached.insert(recent.reached.end(), steps, steps + words_);
            if (matched || at == path.size())
                return matched;
            if (none(steps, words_))
                return false;  // nothing further down can match
        }
        read(steps, path, at, ring);
        for (std::size_t word = 0; word < words_; ++word)
            steps[word] = 0;
    }
}

// Takes the byte at `at` from each of `steps` that reads it, into the steps
// one byte ahead, or one character ahead for "?" and "[...]". Inline, as
// it runs for every byte.
inline void KeepAutomaton::read(const Word *steps, std::string_view path, std::size_t at, Word *ring) const
{
    // In locals, which the writes through `next` cannot change.
    const std::size_t words = words_;
    const Word *const takers = takers_.data() + static_cast<unsigned char>(path[at]) * words;
    const Word *const onward = onward_.data();
    Word *const next = ring + (at + 1) % kAheadSets * words;
    bool readsCharacter = false;
    for (std::size_t word = 0; word < words; ++word) {
        for (Word bits = steps[word] & takers[word]; bits != 0; bits &= bits - 1)
            include(next, onward + (word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits))) * words,
                    words);
        readsCharacter = readsCharacter || (steps[word] & characterSteps_[word]) != 0;
    }
    if (readsCharacter && path[at] != '/')
        readCharacter(steps, path, at, ring);
}

// The "?" and "[...]" among `steps`, on the character at `at`.
void KeepAutomaton::readCharacter(const Word *steps, std::string_view path, std::size_t at, Word *ring) const
{
    const Character character = characterAt(path, at);
    Word *const next = ring + (at + character.size) % kAheadSets * words_;
    for (std::size_t word = 0; word < words_; ++word) {
        for (Word bits = steps[word] & characterSteps_[word]; bits != 0; bits &= bits - 1) {
            const std::size_t step = word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
            const Step &what = steps_[step];
            if (what.kind == StepKind::character ||
                inSet(sets_[what.set], 0, sets_[what.set].size() - 1, character.value))
                include(next, onward_.data() + step * words_, words_);
        }
    }
}

bool KeepAutomaton::matches(const Word *steps) const
{
    for (std::size_t word = 0; word < words_; ++word)
        if ((steps[word] & matched_[word]) != 0)
            return true;
    return false;
}

KeepPatterns::KeepPatterns(const std::vector<std::string> &patterns, PathRules rules)
    : automaton_(patterns.empty() ? nullptr : std::make_shared<const KeepAutomaton>(patterns, rules))
{
}

bool KeepPatterns::keeps(std::string_view relativePath) const
{
    return automaton_ != nullptr && automaton_->keeps(relativePath);
}

}  // namespace belmarin
