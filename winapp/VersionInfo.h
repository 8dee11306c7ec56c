// The program's version as its version information resource gives it.
#pragma once

#include <string>

namespace belmarin::win {

// "1.2" from the running program's file version; empty when it has none.
std::wstring programVersion();

}  // namespace belmarin::win
