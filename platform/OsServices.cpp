#include "platform/OsServices.h"

#include <ostream>

namespace belmarin {

std::string_view keepReasonText(KeepReason reason)
{
    switch (reason) {
    case KeepReason::none:
        return "not kept";
    case KeepReason::inUse:
        return "in use";
    case KeepReason::liveLock:
        return "a live lock";
    case KeepReason::systemExcluded:
        return "excluded by the system";
    case KeepReason::rule:
        return "kept by a rule";
    case KeepReason::tooYoung:
        return "too young";
    case KeepReason::notOwned:
        return "another user's";
    case KeepReason::mountPoint:
        return "a mount point";
    case KeepReason::unknownUse:
        return "use unknown";
    case KeepReason::refused:
        return "refused by the system";
    case KeepReason::deletePending:
        return "being deleted by another program";
    case KeepReason::placeholder:
        return "a cloud, offline or special entry";
    case KeepReason::fifo:
        return "a FIFO, whose waiting users cannot be seen";
    case KeepReason::hiddenUse:
        return "processes that could not be looked at may use it";
    case KeepReason::unprobed:
        return "a socket that could not be probed";
    }
    return "kept";
}

bool concernsUser(KeepReason reason)
{
    return reason != KeepReason::notOwned && reason != KeepReason::mountPoint &&
           reason != KeepReason::systemExcluded;
}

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
