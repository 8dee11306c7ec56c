// Counts as the windows show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace belmarin::win {

// `value` with its digits grouped by three with `separator`, and a leading
// minus sign when it is negative.
std::wstring groupedNumber(std::int64_t value, std::wstring_view separator);

// The thousands separator of the user's locale settings.
std::wstring userThousandsSeparator();

// A byte count: "4,096 字节".
std::wstring sizeText(std::int64_t bytes, std::wstring_view separator = userThousandsSeparator());

std::wstring decimal(std::int64_t value);

}  // namespace belmarin::win
