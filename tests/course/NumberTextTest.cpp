// Numbers in the window: grouped by three in every locale, with the
// locale's own symbols.
#include "course/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace belmarin::test {
namespace {

// The two extremes check that grouping carries on through nineteen digits, and that the minimum
// still prints whole even though its magnitude is one more than the maximum int64 holds.
TEST(NumberText, DigitsAreGroupedByThreeFromTheRight)
{
    const struct {
        std::int64_t value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupedNumber(c.value, NumberStyle{}), c.text) << c.value;
    // A default NumberStyle gives ASCII digits and a comma between groups, and sizeText puts " 字节"
    // after the grouped number.
    EXPECT_EQ(sizeText(1234, NumberStyle{}), "1,234 字节");
}

TEST(NumberText, ALocalesSymbolsReplaceTheDigitsSeparatorAndSign)
{
    // Each digit, the group separator and the sign are replaced one for one; the sign may be more
    // than one code point, here a mark before the hyphen, and any field left default keeps its
    // ASCII form, as the spaced style shows.
    NumberStyle arabic;
    arabic.digits = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
    arabic.groupSeparator = "٬";
    arabic.negativeSign = "\u061c-";
    EXPECT_EQ(groupedNumber(-1234567, arabic), "\u061c-١٬٢٣٤٬٥٦٧");
    NumberStyle spaced;
    spaced.groupSeparator = "\u202f";
    EXPECT_EQ(sizeText(12345, spaced), "12\u202f345 字节");
}

}  // namespace
}  // namespace belmarin::test
