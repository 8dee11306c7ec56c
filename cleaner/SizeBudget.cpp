#include "cleaner/SizeBudget.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace belmarin {

namespace {

// A file kept for its age, and when it was last used.
struct Candidate {
    std::chrono::system_clock::time_point lastUse;
    std::string path;
    std::size_t kept;  // its index in the kept entries
};

// The files of `kept` kept only for their age, oldest first: those whose
// last use the services cannot tell are left out, as nothing shows their age.
std::vector<Candidate> oldestFirst(OsServices &os, const std::vector<KeptEntry> &kept)
{
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].reason != KeepReason::tooYoung)
            continue;
        std::string path = kept[i].path();
        if (const auto lastUse = os.lastUse(path))
            candidates.push_back({*lastUse, std::move(path), i});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.lastUse != b.lastUse ? a.lastUse < b.lastUse : a.path < b.path;
    });
    return candidates;
}

}  // namespace

SizeLimitDeletes meetSizeLimit(OsServices &os, Deletes &deletes, const CleanRules &rules, const ChangeOptions &options,
                               std::int64_t bytesLeft, std::vector<KeptEntry> &kept)
{
    SizeLimitDeletes done;
    SizeBudgetReport &report = done.report;
    report.floor = rules.maxSizeMinimumAge;
    report.bytesLeft = bytesLeft;
    const bool share = rules.maxSize.kind == SizeLimit::Kind::share;
    report.limit = limitBytes(rules.maxSize, share ? os.fileSystemSize() : std::nullopt);
    if (!report.limit || report.met())
        return done;

    std::vector<Candidate> candidates = oldestFirst(os, kept);
    if (candidates.empty())
        return done;
    // Every check of a delete is made again, with the floor in place of the
    // minimum age; what this clean changed stays noted for its folders.
    const std::unique_ptr<Deletes> underFloor = deletes.continuedUnder({rules.maxSizeMinimumAge, rules.dryRun});
    if (!underFloor) {
        report.useUnknown = true;
        return done;
    }
    std::vector<bool> leaves(kept.size(), false);
    for (const Candidate &candidate : candidates) {
        if (report.met())
            break;
        if (options.monitor && options.monitor->stopRequested()) {
            done.stopped = true;
            break;
        }
        KeptEntry &entry = kept[candidate.kept];
        if (options.keptByRule && options.keptByRule(candidate.path)) {
            entry.reason = KeepReason::rule;
            continue;
        }
        const Removal removal = underFloor->deleteFile(candidate.path);
        if (removal.kept != KeepReason::none) {
            entry.reason = removal.kept;
            if (removal.kept == KeepReason::tooYoung)
                ++report.youngerThanFloor;
            continue;
        }
        // Gone meanwhile, or deleted now: no longer left.
        leaves[candidate.kept] = true;
        if (!removal)
            continue;
        const auto freed = static_cast<std::int64_t>(std::min<std::uint64_t>(*removal.freed, INT64_MAX));
        ++report.filesRemoved;
        report.bytesRecovered += std::min(freed, INT64_MAX - report.bytesRecovered);
        report.bytesLeft -= std::min(freed, report.bytesLeft);
        if (options.listDeleted)
            report.deleted.push_back(candidate.path);
    }
    std::size_t stays = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!leaves[i])
            kept[stays++] = std::move(kept[i]);
    kept.resize(stays);
    return done;
}

}  // namespace belmarin
