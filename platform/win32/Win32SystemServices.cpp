#include "platform/SystemServices.h"

#include "platform/win32/Win32OsServices.h"

namespace belmarin {

std::unique_ptr<OsServices> makeSystemServices(const std::optional<std::string> &tempFolder)
{
    return std::make_unique<Win32OsServices>(tempFolder);
}

}  // namespace belmarin
