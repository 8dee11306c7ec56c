/*
 * Reads tmpfiles.d configuration and answers whether an entry below the temporary folder is one it
 * says to keep. `read` gathers the ".conf" files of several folders by name and feeds each of
 * their lines to `addLine`. `addLine` keeps only "x" and "X" lines with absolute paths whose
 * specifiers expand. It matches each path's leading names against each temporary folder's names. A
 * path that ends at or above a temporary folder marks everything kept, and a longer one becomes an
 * `Exclusion` of the names left below. `keeps` then matches an entry's ancestor of the pattern's
 * depth against each exclusion with fnmatch.
 */
#include "platform/linux/in-use/TmpfilesRules.h"

#include "platform/PathNames.h"
#include "platform/linux/DirHandle.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>

namespace belmarin {

namespace {

// Empty when the file cannot be opened or is empty; expandSpecifiers treats an empty value as
// unknown and refuses the path.
std::string firstLineOf(const char *path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Empty names, as leading, doubled or trailing separators give them, are dropped, so "/tmp//a/"
// and "/tmp/a" compare alike as "tmp", "a".
std::vector<std::string_view> namesOf(std::string_view path)
{
    std::vector<std::string_view> names = namesOfPath(path, '/');
    std::erase(names, std::string_view());
    return names;
}

// The first whitespace-separated field of `line`, consumed; a field may be
// quoted to hold blanks. Nothing when a quote is not closed.
std::optional<std::string_view> nextField(std::string_view &line)
{
    // When only blanks remain, an empty field comes back rather than nothing, and addLine rejects
    // it as a path.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::string_view{};
    line.remove_prefix(start);
    if (line.front() == '"') {
        // The field ends at the next quote, so `x "/tmp/a b" 0` gives "/tmp/a b", and the rest of
        // the line resumes right after that quote.
        const std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view field = line.substr(1, close - 1);
        line.remove_prefix(close + 1);
        return field;
    }
    // For the last field find_first_of gives npos, which min turns into the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// "x" or "X", possibly with the modifiers tmpfiles.d allows after a type.
std::optional<bool> exclusionType(std::string_view type)
{
    // True for "x", false for "X", nothing for any other type: "x!" gives true, "X-" false, "xz"
    // nothing.
    if (type.empty() || (type.front() != 'x' && type.front() != 'X'))
        return std::nullopt;
    if (type.find_first_not_of("!-=~^+", 1) != std::string_view::npos)
        return std::nullopt;
    return type.front() == 'x';
}

bool matches(std::string_view pattern, std::string_view name)
{
    // FNM_PATHNAME keeps "*" and "?" from matching '/', so a pattern name only ever matches one
    // name.
    return ::fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), FNM_PATHNAME) == 0;
}

}  // namespace

SpecifierValues SpecifierValues::ofThisMachine()
{
    SpecifierValues values;
    // The kernel writes the boot id with dashes; dropping them leaves the bare hexadecimal digits
    // that %b stands for.
    for (const char c : firstLineOf("/proc/sys/kernel/random/boot_id")) {
        if (c != '-')
            values.bootId.push_back(c);
    }
    values.machineId = firstLineOf("/etc/machine-id");
    // The buffer is zeroed and one byte longer than gethostname may fill, so the name stays
    // terminated even when truncated.
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        values.hostName = host;
    return values;
}

std::optional<std::string> expandSpecifiers(std::string_view path, const SpecifierValues &values)
{
    std::string expanded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            expanded.push_back(path[i]);
            continue;
        }
        // A lone '%' at the end makes the path malformed, so the line is skipped.
        if (++i == path.size())
            return std::nullopt;
        const std::string *value = nullptr;
        switch (path[i]) {
        // "%%" yields one '%', and continue skips the value step below.
        case '%': expanded.push_back('%'); continue;
        case 'b': value = &values.bootId; break;
        case 'm': value = &values.machineId; break;
        case 'H': value = &values.hostName; break;
        default: return std::nullopt;
        }
        // An unknown value refuses the path: an empty %H would turn "/tmp/%H/x" into "/tmp//x",
        // which compares as "/tmp/x".
        if (value->empty())
            return std::nullopt;
        expanded += *value;
    }
    return expanded;
}

TmpfilesRules TmpfilesRules::read(const std::vector<std::string> &folders, const std::vector<std::string> &tempFolders,
                                  const SpecifierValues &values)
{
    // Ordered by file name across every folder, as systemd-tmpfiles reads them.
    std::map<std::string, std::string> files;
    for (const std::string &folder : folders) {
        const DirHandle dir = readFolder(UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        if (!dir)
            continue;
        while (const dirent *entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            // Only names longer than ".conf" that end in it count. try_emplace keeps the first
            // path seen for a name, which is how an earlier folder wins.
            if (name.size() > 5 && name.substr(name.size() - 5) == ".conf")
                files.try_emplace(std::string(name), folder + "/" + std::string(name));
        }
    }
    TmpfilesRules rules;
    // The map yields files in name order, which only decides the order of exclusions_; keeps
    // accepts any match.
    for (const auto &[name, path] : files) {
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            rules.addLine(line, tempFolders, values);
    }
    return rules;
}

void TmpfilesRules::addLine(std::string_view line, const std::vector<std::string> &tempFolders,
                            const SpecifierValues &values)
{
    // An unclosed quote or a type other than x or X drops the line.
    const auto type = nextField(line);
    const auto withContents = type ? exclusionType(*type) : std::nullopt;
    if (!withContents)
        return;
    const auto path = nextField(line);
    // Only absolute paths can be compared name by name with the temporary folders.
    if (!path || path->empty() || path->front() != '/')
        return;
    const auto expanded = expandSpecifiers(*path, values);
    if (!expanded)
        return;
    const std::vector<std::string_view> patternNames = namesOf(*expanded);
    // Each form of the temporary folder, configured and resolved, is tried, so one line may add an
    // exclusion for each.
    for (const std::string &tempFolder : tempFolders) {
        const std::vector<std::string_view> tempNames = namesOf(tempFolder);
        const std::size_t shared = std::min(tempNames.size(), patternNames.size());
        bool reaches = true;
        for (std::size_t i = 0; i < shared && reaches; ++i)
            reaches = matches(patternNames[i], tempNames[i]);
        if (!reaches)
            continue;
        // Such a pattern names the temporary folder itself or one above it; only "x" makes it keep
        // everything, and an "X" line adds nothing.
        if (patternNames.size() <= tempNames.size()) {
            keepsEverything_ = keepsEverything_ || *withContents;
            continue;
        }
        // The names past the temporary folder's depth, joined: "/tmp/a/b*" with temporary folder
        // "/tmp" gives pattern "a/b*" with 2 parts.
        Exclusion exclusion{{}, {}, patternNames.size() - tempNames.size(), *withContents};
        for (std::size_t i = tempNames.size(); i < patternNames.size(); ++i) {
            if (!exclusion.pattern.empty())
                exclusion.pattern.push_back('/');
            exclusion.pattern += patternNames[i];
        }
        // Text before the first wildcard or backslash: "a/b*" gives "a/b"; "*.lock" gives an empty
        // start, which every entry has.
        exclusion.literalStart = exclusion.pattern.substr(0, exclusion.pattern.find_first_of("*?[\\"));
        exclusions_.push_back(std::move(exclusion));
    }
}

bool TmpfilesRules::keeps(std::string_view relative) const
{
    if (keepsEverything_)
        return true;
    if (exclusions_.empty())
        return false;
    // Called for every entry a clean changes: no allocation unless a pattern
    // may match.
    const std::size_t parts = static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
    for (const Exclusion &exclusion : exclusions_) {
        // A pattern deeper than the entry cannot match it. An "X" pattern matches only an entry of
        // its exact depth, while an "x" one of 2 names also keeps "a/b/c" through its ancestor
        // "a/b".
        if (exclusion.parts > parts || (!exclusion.withContents && exclusion.parts != parts) ||
            !relative.starts_with(exclusion.literalStart))
            continue;
        // The entry's ancestor with as many names as the pattern.
        std::size_t end = 0;
        // Stops at the separator after the last wanted name. For "a/b/c" with 2 parts, end goes 1
        // then 3, giving "a/b"; with 3 parts, find gives npos and min keeps the whole entry.
        for (std::size_t seen = 0; seen < exclusion.parts && end != std::string_view::npos; ++seen)
            end = relative.find('/', seen == 0 ? 0 : end + 1);
        const std::string ancestor(relative.substr(0, std::min(end, relative.size())));
        if (::fnmatch(exclusion.pattern.c_str(), ancestor.c_str(), FNM_PATHNAME) == 0)
            return true;
    }
    return false;
}

}  // namespace belmarin
