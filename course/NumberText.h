// How counts and byte counts are shown: digits in groups of three, joined by
// the locale's group separator, then "字节" for a size. The locale's symbols
// come from the front end; the grouping is the same in every window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace belmarin {

// A locale's symbols for writing numbers, as UTF-8.
struct NumberStyle {
    std::array<std::string, 10> digits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::string groupSeparator = ",";
    std::string negativeSign = "-";
};

// Groups by three in every locale, whatever the locale's own rules (Indian
// lakhs, Spanish four-digit numbers left whole): the window does not want them.
std::string groupedNumber(std::int64_t value, const NumberStyle &style);

std::string sizeText(std::int64_t bytes, const NumberStyle &style);

}  // namespace belmarin
