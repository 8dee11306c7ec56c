/*
 * Gives the Linux services with no picture sources, below tempFolder or TMPDIR's folder.
 */
#include "platform/SystemServices.h"

#include "platform/linux/LinuxOsServices.h"

namespace belmarin {

std::unique_ptr<OsServices> makeSystemServices(const std::optional<std::string> &tempFolder)
{
    return std::make_unique<LinuxOsServices>(PictureSources{}, tempFolder);
}

}  // namespace belmarin
