/*
 * Makes the POSIX services with default picture sources for the given or configured temporary
 * folder.
 */
#include "platform/SystemServices.h"

#include "platform/posix/PosixOsServices.h"

namespace belmarin {

std::unique_ptr<OsServices> makeSystemServices(const std::optional<std::string> &tempFolder)
{
    return std::make_unique<PosixOsServices>(PictureSources{}, tempFolder);
}

}  // namespace belmarin
