// Names in the one case a caseless file system compares them in.
#pragma once

#include <string>
#include <string_view>

namespace belmarin {

// `utf8` in upper case. Windows maps every letter as its file systems do;
// elsewhere only ASCII letters change, as nothing there compares without case.
std::string upperCaseName(std::string_view utf8);

}  // namespace belmarin
