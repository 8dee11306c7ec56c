// The size limit of a clean: once the usual rules are through, files kept
// only for their age go too, oldest first, until what is left fits, each
// judged again by the services with every check of a delete.
#pragma once

#include "cleaner/Reports.h"
#include "cleaner/SharedChanges.h"
#include "platform/OsServices.h"

#include <cstdint>
#include <vector>

namespace belmarin {

struct SizeLimitDeletes {
    SizeBudgetReport report;
    bool stopped = false;  // a stop came before the limit was met or every file tried
};

// Brings `bytesLeft`, what the clean of `deletes` under `rules` left, within
// `rules.maxSize`: deletes the files of `kept` kept as too young, oldest
// first by their last use as `os` tells it, through deletes that carry on
// that clean under `rules.maxSizeMinimumAge` as the minimum age, until what
// is left fits. Files that went, or are gone, leave `kept`; those that stay
// get the reason given now. `deletes` stay as they were for the rest of the
// clean, and judge its folders knowing what went here.
SizeLimitDeletes meetSizeLimit(OsServices &os, Deletes &deletes, const CleanRules &rules, const ChangeOptions &options,
                               std::int64_t bytesLeft, std::vector<KeptEntry> &kept);

}  // namespace belmarin
