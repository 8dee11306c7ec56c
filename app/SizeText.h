// How a byte count is shown: grouped digits in the user's locale, then "字节".
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

namespace belmarin {

QString sizeText(std::int64_t bytes, const QLocale &locale = QLocale::system());

}  // namespace belmarin
