// Why an entry stayed, as the windows' View says it after a Clean.
#pragma once

#include "platform/KeepReason.h"

#include <string>
#include <string_view>

namespace belmarin::text {

// A short Chinese phrase in the windows' style; empty for KeepReason::none.
std::string_view keptReason(KeepReason reason);

// For a file found after a Clean that the Clean never met: made, or made
// again, while it ran.
inline constexpr std::string_view appearedDuringClean = "清除开始后才出现";

// Why an entry of a folder kept whole stays: the entry `blocking`, named
// below the temporary folder, had to stay for `reason`.
std::string keptWholeReason(std::string_view blocking, KeepReason reason);

// What follows a path in View's row: the reason in brackets, or nothing.
std::string rowReason(std::string_view reason);

}  // namespace belmarin::text
