#include "platform/SystemServices.h"

#include "platform/win32/Win32OsServices.h"

namespace belmarin {

std::unique_ptr<OsServices> makeSystemServices() { return std::make_unique<Win32OsServices>(); }

}  // namespace belmarin
