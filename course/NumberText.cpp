#include "course/NumberText.h"

#include <string_view>

namespace belmarin {

std::string groupedNumber(std::int64_t value, const NumberStyle &style)
{
    // Unsigned, so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string decimal = std::to_string(magnitude);

    std::string text = value < 0 ? style.negativeSign : std::string();
    for (std::size_t i = 0; i < decimal.size(); ++i) {
        if (i > 0 && (decimal.size() - i) % 3 == 0)
            text += style.groupSeparator;
        text += style.digits[static_cast<std::size_t>(decimal[i] - '0')];
    }
    return text;
}

std::string sizeText(std::int64_t bytes, const NumberStyle &style)
{
    return groupedNumber(bytes, style) + " 字节";
}

}  // namespace belmarin
