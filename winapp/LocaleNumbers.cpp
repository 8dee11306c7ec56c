/*
 * Reads the user's thousands separator and negative sign from the locale, with fixed fallbacks.
 */
#include "winapp/LocaleNumbers.h"

#include "platform/win32/Win32Text.h"

#include <windows.h>

namespace belmarin::win {

namespace {

std::string localeText(LCTYPE what, const char *fallback)
{
    // A value too long for eight characters makes the call fail, so the fallback is used.
    wchar_t text[8] = {};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, text, 8) <= 0)
        return fallback;
    return toUtf8(text);
}

}  // namespace

NumberStyle userNumberStyle()
{
    NumberStyle style;
    style.groupSeparator = localeText(LOCALE_STHOUSAND, ",");
    style.negativeSign = localeText(LOCALE_SNEGATIVESIGN, "-");
    return style;
}

}  // namespace belmarin::win
