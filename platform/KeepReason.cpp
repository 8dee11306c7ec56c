#include "platform/KeepReason.h"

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
    case KeepReason::wholeFolder:
        return "in a folder kept whole";
    }
    return "kept";
}

bool concernsUser(KeepReason reason)
{
    return reason != KeepReason::notOwned && reason != KeepReason::mountPoint &&
           reason != KeepReason::systemExcluded;
}

}  // namespace belmarin
