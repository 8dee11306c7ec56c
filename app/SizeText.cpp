/*
 * Adapts the course's number formatting to Qt by reading a QLocale's digits, group separator and
 * minus sign into a NumberStyle, then converting the formatted text back to a QString.
 */
#include "app/SizeText.h"

namespace belmarin {

NumberStyle numberStyle(const QLocale &locale)
{
    NumberStyle style;
    for (int digit = 0; digit < 10; ++digit)
        style.digits[static_cast<std::size_t>(digit)] = locale.toString(digit).toStdString();
    style.groupSeparator = locale.groupSeparator().toStdString();
    style.negativeSign = locale.negativeSign().toStdString();
    return style;
}

QString groupedNumber(std::int64_t value, const QLocale &locale)
{
    return QString::fromStdString(belmarin::groupedNumber(value, numberStyle(locale)));
}

QString sizeText(std::int64_t bytes, const QLocale &locale)
{
    return QString::fromStdString(belmarin::sizeText(bytes, numberStyle(locale)));
}

}  // namespace belmarin
