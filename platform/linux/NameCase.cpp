/*
 * Upper-cases ASCII letters only; every other byte, including multibyte UTF-8, passes unchanged.
 */
#include "platform/NameCase.h"

namespace belmarin {

std::string upperCaseName(std::string_view utf8)
{
    std::string upper(utf8);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}  // namespace belmarin
