/*
 * Builds a kept entry's path on demand from its folder and its name.
 */
#include "cleaner/Reports.h"

namespace belmarin {

std::string KeptEntry::path() const
{
    // With no folder list or no folder, the name alone is the path.
    if (!folders || folder == kNoFolder)
        return name;
    std::string path;
    folders->appendPathOf(folder, path);
    return path += name;
}

}  // namespace belmarin
