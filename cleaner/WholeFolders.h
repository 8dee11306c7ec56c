// Folders kept whole: a project or a build unpacked into the temporary
// folder works only as a whole, so a folder directly below it whose name
// matches a Whole pattern goes entirely or not at all. Before a clean hands
// out its deletes, each such folder is judged as a dry run judges it; if
// anything in it would stay, none of its entries is handed to the deletes.
#pragma once

#include "cleaner/KeepPatterns.h"
#include "cleaner/Reports.h"
#include "components/WorkMonitor.h"
#include "platform/OsServices.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// Why `pattern` cannot name folders kept whole, or nothing when it can: it
// must be a usable keep pattern (keepPatternProblem()) of one name, as it is
// matched against the names directly below the temporary folder.
std::optional<std::string> wholePatternProblem(std::string_view pattern, PathRules rules = kSystemPathRules);

// True when one of `patterns` matches the folder name `name`.
bool matchesWholePattern(const std::vector<std::string> &patterns, std::string_view name,
                         PathRules rules = kSystemPathRules);

// Why the entry that kept a folder whole stays, in English: its reason, or
// "not emptied" for a folder that would still hold something.
std::string_view keptWholeReasonText(KeepReason reason);

class WholeFolders {
public:
    // Judges the folders directly below `tempDir` (ending with the
    // separator) that `rules.whole` names, each by a dry run of its files and
    // folders under `rules` and `keptByRule`, with deletes of its own from
    // `os`, and notes those that would not go entirely. False when the
    // services could not tell what is in use; then every such folder is kept.
    bool judge(OsServices &os, const std::string &tempDir, const CleanRules &rules,
               const std::function<bool(std::string_view path)> &keptByRule, WorkMonitor *monitor);

    // True when `relativePath`, below the temporary folder, lies in a folder
    // kept whole or is one.
    bool keeps(std::string_view relativePath) const;

    // The folders kept whole, in the order of their names.
    const std::vector<KeptWholeFolder> &kept() const { return kept_; }

private:
    std::vector<KeptWholeFolder> kept_;
    std::vector<std::string> names_;  // of kept_, sorted
};

}  // namespace belmarin
