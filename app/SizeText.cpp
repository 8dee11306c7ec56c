#include "app/SizeText.h"

#include <algorithm>

namespace belmarin {

QString groupedNumber(std::int64_t value, const QLocale &locale)
{
    // Unsigned, so that the most negative value has a magnitude too.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    QLocale ungrouped = locale;
    ungrouped.setNumberOptions(QLocale::OmitGroupSeparator);
    // The locale's own digits; a digit outside the basic plane takes two units.
    const QString digits = ungrouped.toString(static_cast<qulonglong>(magnitude));
    const qsizetype unitsPerDigit = std::max<qsizetype>(1, locale.zeroDigit().size());
    const qsizetype digitCount = digits.size() / unitsPerDigit;

    QString text = value < 0 ? locale.negativeSign() : QString();
    const QString separator = locale.groupSeparator();
    for (qsizetype i = 0; i < digitCount; ++i) {
        if (i > 0 && (digitCount - i) % 3 == 0)
            text += separator;
        text += digits.mid(i * unitsPerDigit, unitsPerDigit);
    }
    return text;
}

QString sizeText(std::int64_t bytes, const QLocale &locale)
{
    return groupedNumber(bytes, locale) + QStringLiteral(" 字节");
}

}  // namespace belmarin
