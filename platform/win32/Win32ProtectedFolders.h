// Folders a clean must never empty, whatever the temporary folder is set to:
// the Windows folder, Program Files, ProgramData and the user's profile, and
// every folder that holds one of them. Compared by file identity, so no
// spelling, short name, case or link can hide one.
#pragma once

#include "platform/TempFolderRefusal.h"

#include <windows.h>

#include <compare>

namespace belmarin {

struct FolderIdentity {
    DWORD volume = 0;
    ULONGLONG fileIndex = 0;
    auto operator<=>(const FolderIdentity &) const = default;
};

FolderIdentity identityOf(const BY_HANDLE_FILE_INFORMATION &info);

// Why `folder` may not be emptied when it is one of those folders or holds
// one: the profile as a home folder, the others as Windows' own;
// TempFolderRefusal::none when it is neither.
TempFolderRefusal protectedFolderRefusal(const FolderIdentity &folder);

}  // namespace belmarin
