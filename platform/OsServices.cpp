#include "platform/OsServices.h"

#include <ostream>

namespace belmarin {

std::ostream &operator<<(std::ostream &out, const Removal &removal)
{
    if (removal.freed)
        return out << "freed " << *removal.freed;
    if (removal.kept == KeepReason::none)
        return out << "left alone";
    return out << "kept: " << keepReasonText(removal.kept);
}

std::pair<std::string_view, std::string_view> folderAndName(std::string_view path)
{
    while (!path.empty() && path.back() == kPathSeparator)
        path.remove_suffix(1);
    const std::size_t separator = path.rfind(kPathSeparator);
    if (separator == std::string_view::npos)
        return {{}, path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

Removal Deleter::deleteFile(std::string_view path)
{
    const auto [folder, name] = folderAndName(path);
    return deleteFileIn(folder, name);
}

TempFolderRefusal OsServices::tempFolderRefusal()
{
    return tempPath().empty() ? TempFolderRefusal::unusable : TempFolderRefusal::none;
}

}  // namespace belmarin
