#include "app/SizeText.h"

namespace belmarin {

QString sizeText(std::int64_t bytes, const QLocale &locale)
{
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(static_cast<qlonglong>(bytes)) + QStringLiteral(" 字节");
}

}  // namespace belmarin
