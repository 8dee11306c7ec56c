/*
 * Judges the folders directly below the temporary folder that Whole patterns name. judge() lists
 * the top-level subfolders, keeps those a pattern matches and sorts their names. Each then goes
 * through firstToStay(), which lists that folder's tree and offers its files, then its folders
 * deepest first, to dry-run deletes. The first entry that would stay keeps the folder whole, and
 * its name goes into the sorted names_. keeps() answers from names_, so it reflects only the
 * latest judge().
 */
#include "cleaner/WholeFolders.h"

#include "components/FindFile.h"

#include <algorithm>

namespace belmarin {

namespace {

// `pattern` without the trailing separators a folder's name may be written with.
std::string_view withoutTrailingSeparators(std::string_view pattern, PathRules rules)
{
    // A backslash is cut only where the rules say it separates; otherwise "build\" keeps it as
    // part of the name.
    while (!pattern.empty() && (pattern.back() == '/' || (rules.backslashSeparates && pattern.back() == '\\')))
        pattern.remove_suffix(1);
    return pattern;
}

// kPathSeparator always counts, whatever the rules say about backslashes.
bool isSeparator(char c, PathRules rules) { return c == '/' || c == kPathSeparator || (rules.backslashSeparates && c == '\\'); }

// The first entry of the folder `folder`, listed through `os`, that a clean
// through the deletes `dryRun` would leave, with its reason; nothing when all
// of it would go.
std::optional<KeptWholeFolder> firstToStay(OsServices &os, Deletes &dryRun, const std::string &folder,
                                           const std::function<bool(std::string_view path)> &keptByRule,
                                           WorkMonitor *monitor)
{
    const auto stays = [&](std::string_view entry, KeepReason reason) {
        return KeptWholeFolder{folder, std::string(entry), reason};
    };
    // A finder of its own, listing only this folder's tree.
    TFindFile finder(os);
    setToListTree(finder, folder);
    finder.SetMonitor(monitor);
    // The clean counts these entries when it meets them.
    finder.ExecuteUncounted();
    // What was not looked at cannot be said to go.
    if (finder.Stopped())
        return stays(folder, KeepReason::none);
    // An unreadable subfolder holds entries the dry run never saw, so the first one is named, with
    // the reason refused.
    if (!finder.UnreadableFolders().empty())
        return stays(finder.UnreadableFolders().front(), KeepReason::refused);
    for (const std::string_view path : finder.Files()) {
        if (keptByRule && keptByRule(path))
            return stays(path, KeepReason::rule);
        const Removal removal = dryRun.deleteFile(path);
        // A failure without a reason does not keep the folder at this step; only the folder pass
        // below can do that.
        if (!removal && removal.kept != KeepReason::none)
            return stays(path, removal.kept);
    }
    // Breadth-first numbering: backwards, each folder comes after all it holds.
    const FolderTable &folders = finder.Files().Folders();
    // The test-then-decrement form counts down without wrapping the unsigned id: with three
    // folders it visits 2, 1, 0.
    for (FolderId id = folders.size(); id-- > 0;) {
        std::string path = folders.pathOf(id);
        // Drops the trailing separator, so the rule and the dry run get the folder named as a
        // path.
        path.pop_back();
        if (keptByRule && keptByRule(path))
            return stays(path, KeepReason::rule);
        // A folder left alone still holds something the dry run did not let go.
        const Removal removal = dryRun.removeFolder(path);
        // Any failure keeps the folder, even with reason none, which keptWholeReasonText() shows
        // as "not emptied".
        if (!removal)
            return stays(path, removal.kept);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> wholePatternProblem(std::string_view pattern, PathRules rules)
{
    if (auto problem = keepPatternProblem(pattern, rules))
        return problem;
    const std::string_view name = withoutTrailingSeparators(pattern, rules);
    if (std::any_of(name.begin(), name.end(), [rules](char c) { return isSeparator(c, rules); }))
        return std::string("more than one name: it names folders directly below the temporary folder");
    return std::nullopt;
}

bool matchesWholePattern(const std::vector<std::string> &patterns, std::string_view name, PathRules rules)
{
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string &pattern) {
        return matchesKeepPattern(withoutTrailingSeparators(pattern, rules), name, rules);
    });
}

std::string_view keptWholeReasonText(KeepReason reason)
{
    return reason == KeepReason::none ? std::string_view("not emptied") : keepReasonText(reason);
}

bool WholeFolders::judge(OsServices &os, const std::string &tempDir, const CleanRules &rules,
                         const std::function<bool(std::string_view path)> &keptByRule, WorkMonitor *monitor)
{
    // Cleared first, so a judgment that finds nothing keeps no folder from an earlier one.
    kept_.clear();
    names_.clear();
    if (rules.whole.empty())
        return true;
    std::vector<std::string> named;
    FolderTable top;
    os.enumerateFolderSubfolders(top, top.addTop(tempDir), [&](std::string_view name) {
        if (matchesWholePattern(rules.whole, name))
            named.emplace_back(name);
    });
    if (named.empty())
        return true;
    // Sorted so names_ stays ordered for the binary search in keeps(), and kept_ follows the name
    // order.
    std::sort(named.begin(), named.end());
    DeleteRules dryRunRules;
    dryRunRules.minimumAge = rules.minimumAge;
    // The dry run changes nothing; of the rules, it carries only minimumAge.
    dryRunRules.dryRun = true;
    const std::unique_ptr<Deletes> dryRun = os.prepareDeletes(dryRunRules);
    const bool judged = dryRun != nullptr;
    for (std::string &name : named) {
        // tempDir already ends with a separator, so "/tmp/" and "build-1" give "/tmp/build-1/".
        const std::string folder = tempDir + name + kPathSeparator;
        // Without deletes, use cannot be told: each named folder is kept, naming itself as the
        // entry that stays, and false is returned.
        std::optional<KeptWholeFolder> stays = judged ? firstToStay(os, *dryRun, folder, keptByRule, monitor)
                                                      : KeptWholeFolder{folder, folder, KeepReason::unknownUse};
        if (!stays)
            continue;
        kept_.push_back(std::move(*stays));
        names_.push_back(std::move(name));
    }
    return judged;
}

bool WholeFolders::keeps(std::string_view relativePath) const
{
    if (names_.empty())
        return false;
    // Only the first component is compared: "build-1/src/a.o" and "build-1" both give "build-1",
    // so a folder and everything in it are kept.
    const auto end = std::find_if(relativePath.begin(), relativePath.end(),
                                  [](char c) { return isSeparator(c, kSystemPathRules); });
    const std::string_view top = relativePath.substr(0, static_cast<std::size_t>(end - relativePath.begin()));
    return std::binary_search(names_.begin(), names_.end(), top);
}

}  // namespace belmarin
