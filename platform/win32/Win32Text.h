// Text at the edge of the Windows API: the program keeps UTF-8 inside, the
// wide-character calls take and give UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace belmarin {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// An absolute path as the wide calls take it past MAX_PATH: with the "\\?\"
// prefix ("\\?\UNC\" for a share), which also turns off the system's
// clean-up of the path. Anything else comes back as it was.
std::wstring withLongPathPrefix(std::wstring path);

}  // namespace belmarin
