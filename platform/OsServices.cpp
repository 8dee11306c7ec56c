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

TempFolderRefusal OsServices::tempFolderRefusal()
{
    return tempPath().empty() ? TempFolderRefusal::unusable : TempFolderRefusal::none;
}

void OsServices::enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                 std::uint32_t mask, const EntrySink &sink)
{
    enumerate(folders.pathOf(folder), wildcard, mask, [&sink](const DirEntry &entry) {
        if (entry.name != "." && entry.name != "..")
            sink(entry);
    });
}

void OsServices::enumerateFolderSubfolders(const FolderTable &folders, FolderId folder, const NameSink &sink)
{
    enumerateSubfolders(folders.pathOf(folder), [&sink](std::string_view name) {
        if (name != "." && name != "..")
            sink(name);
    });
}

}  // namespace belmarin
