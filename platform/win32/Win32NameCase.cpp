#include "platform/NameCase.h"

#include "platform/win32/Win32Text.h"

#include <windows.h>

#include <climits>

namespace belmarin {

std::string upperCaseName(std::string_view utf8)
{
    std::wstring wide = toWide(utf8);
    if (wide.empty() || wide.size() > INT_MAX)
        return std::string(utf8);
    // The invariant mapping, which NTFS's own table follows for names; one
    // character in, one out, so the length stays.
    const int length = static_cast<int>(wide.size());
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), length, wide.data(), length, nullptr,
                        nullptr, 0) == 0)
        return std::string(utf8);
    return toUtf8(wide);
}

}  // namespace belmarin
