/*
 * Turns a SizeBudgetReport into one text line or a JSON object. sizeBudgetLine picks the first
 * case that holds: no limit known, use unknown, not met, met with nothing removed, met with files
 * removed. Only the not-met case reads the CleanReport, through whyLeft, which counts kept entries
 * and reads the budget's floor count. bytesShown, filesCounted and ageText format the numbers.
 */
#include "cli/SizeBudgetOutput.h"

#include "cli/Output.h"

#include <algorithm>
#include <array>
#include <utility>

namespace belmarin::cli {

namespace {

std::string bytesShown(std::int64_t bytes) { return humanBytes(bytes) + " (" + std::to_string(bytes) + " bytes)"; }

std::string filesCounted(std::int64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

// Why the files left stay, as far as the kept entries tell it.
std::string whyLeft(const SizeBudgetReport &budget, const CleanReport &report)
{
    // These four kept reasons all count as in use.
    const auto inUse = std::count_if(report.kept.begin(), report.kept.end(), [](const KeptEntry &entry) {
        return entry.reason == KeepReason::inUse || entry.reason == KeepReason::liveLock ||
               entry.reason == KeepReason::hiddenUse || entry.reason == KeepReason::fifo;
    });
    std::string why;
    if (inUse > 0)
        why += "in use (" + filesCounted(inUse) + "), ";
    if (budget.youngerThanFloor > 0)
        why += "younger than " + ageText(budget.floor) + " (" + filesCounted(budget.youngerThanFloor) + "), ";
    if (why.empty())
        return "what is left is kept for other reasons; --verbose names each";
    // Each part ends in ", " so "or" follows: 2 in use and 3 younger than 3600 s give "what is
    // left is in use (2 files), younger than 1h (3 files), or kept for other reasons; …".
    return "what is left is " + why + "or kept for other reasons; --verbose names each";
}

}  // namespace

std::string ageText(std::chrono::seconds age)
{
    static constexpr std::array<std::pair<std::int64_t, const char *>, 4> units{
        {{86400, "d"}, {3600, "h"}, {60, "min"}, {1, "s"}}};
    std::int64_t left = age.count();
    // Zero or a negative age prints as "0".
    if (left <= 0)
        return "0";
    std::string text;
    // Largest unit first, units worth zero skipped: 5400 s gives "1h" with 1800 left, then
    // "30min"; 90 s gives "1min30s".
    for (const auto &[seconds, name] : units) {
        if (left >= seconds) {
            text += std::to_string(left / seconds) + name;
            left %= seconds;
        }
    }
    return text;
}

std::string sizeBudgetLine(const SizeBudgetReport &budget, const CleanReport &report, bool dryRun)
{
    // Without a limit nothing else in the report is described.
    if (!budget.limit)
        return "The size budget was not applied: the size of the file system that holds the folder could not be "
               "told.\n";
    const std::string limit = "The size budget of " + bytesShown(*budget.limit);
    const std::string left = bytesShown(budget.bytesLeft) + (dryRun ? " would be left" : " is left");
    // Checked before met(), so an unknown use wins over an unmet budget.
    if (budget.useUnknown)
        return limit + " could not be met: which files are in use could not be told again, so none went for it; " +
               left + ".\n";
    if (!budget.met())
        return limit + (dryRun ? " could not be met: " : " was not met: ") + left + "; " + whyLeft(budget, report) +
               ".\n";
    if (budget.filesRemoved == 0)
        return limit + " is met: " + left + ".\n";
    // Only here, with files removed, are the count and the recovered bytes named.
    return limit + " is met: of these, " + filesCounted(budget.filesRemoved) + ", " +
           bytesShown(budget.bytesRecovered) + (dryRun ? " would go" : " went") + " for it, oldest first, and " + left +
           ".\n";
}

nlohmann::ordered_json sizeBudgetJson(const SizeBudgetReport &budget)
{
    // An unknown limit is JSON null.
    return {{"limit", budget.limit ? nlohmann::ordered_json(*budget.limit) : nlohmann::ordered_json()},
            {"minimum_age", budget.floor.count()},
            {"files_removed", budget.filesRemoved},
            {"bytes_recovered", budget.bytesRecovered},
            {"bytes_left", budget.bytesLeft},
            {"younger_than_minimum_age", budget.youngerThanFloor},
            {"met", budget.met()},
            {"use_unknown", budget.useUnknown}};
}

}  // namespace belmarin::cli
