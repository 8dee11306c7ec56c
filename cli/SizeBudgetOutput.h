// What belmarin-cli clean says of its size budget (MaxSize=, --max-size):
// text lines after the totals, and the "size_budget" member of --json.
#pragma once

#include "cleaner/Reports.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace belmarin::cli {

// An age as the user writes one: "1h", "1h30min", "90s", "0".
std::string ageText(std::chrono::seconds age);

// One line, ending with a new line: what went for the budget and what is
// left, or why the budget could not be met.
std::string sizeBudgetLine(const SizeBudgetReport &budget, const CleanReport &report, bool dryRun);

nlohmann::ordered_json sizeBudgetJson(const SizeBudgetReport &budget);

}  // namespace belmarin::cli
