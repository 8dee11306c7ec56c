// How counts and byte counts are shown: digits in groups of three, joined by
// the locale's group separator, then "字节" for a size.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

namespace belmarin {

// Groups by three in every locale. Qt's own grouping follows each locale's
// rules (Indian lakhs, Spanish four-digit numbers left whole), which the
// window does not want.
QString groupedNumber(std::int64_t value, const QLocale &locale = QLocale::system());

QString sizeText(std::int64_t bytes, const QLocale &locale = QLocale::system());

}  // namespace belmarin
