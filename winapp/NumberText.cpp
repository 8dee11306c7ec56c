/*
 * Formats counts as wide text. groupedNumber inserts a separator every three digits from the
 * right, after any minus sign. sizeText adds the byte unit to that grouped number and, by default,
 * uses the separator from the user's locale.
 */
#include "winapp/NumberText.h"

#include <windows.h>

namespace belmarin::win {

std::wstring groupedNumber(std::int64_t value, std::wstring_view separator)
{
    // Unsigned, so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::wstring digits = std::to_wstring(magnitude);
    std::wstring text = value < 0 ? L"-" : L"";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit with a multiple of three digits after it; for
        // "1234567" that is before i=1 and i=4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

std::wstring userThousandsSeparator()
{
    wchar_t separator[8] = {};
    // The buffer holds 8 characters; a failed call, including one whose separator does not fit,
    // falls back to a comma.
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 0)
        return L",";
    return separator;
}

std::wstring sizeText(std::int64_t bytes, std::wstring_view separator)
{
    return groupedNumber(bytes, separator) + L" 字节";
}

std::wstring decimal(std::int64_t value) { return std::to_wstring(value); }

}  // namespace belmarin::win
