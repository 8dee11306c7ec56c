// Counts and byte counts in the Qt window: the course's grouping by three,
// with the symbols of a Qt locale.
#pragma once

#include "course/NumberText.h"

#include <QLocale>
#include <QString>

#include <cstdint>

namespace belmarin {

// The locale's own digits, group separator and minus sign.
NumberStyle numberStyle(const QLocale &locale);

QString groupedNumber(std::int64_t value, const QLocale &locale = QLocale::system());

QString sizeText(std::int64_t bytes, const QLocale &locale = QLocale::system());

}  // namespace belmarin
