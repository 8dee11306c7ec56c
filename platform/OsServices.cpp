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

}  // namespace belmarin
