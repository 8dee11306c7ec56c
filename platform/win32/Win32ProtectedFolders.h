// Folders a clean must never empty, whatever the temporary folder is set to:
// the Windows folder, Program Files, ProgramData and the user's profile, and
// every folder that holds one of them. Compared by file identity, so no
// spelling, short name, case or link can hide one.
#pragma once

#include <windows.h>

namespace belmarin {

struct FolderIdentity {
    DWORD volume = 0;
    ULONGLONG fileIndex = 0;
    bool operator==(const FolderIdentity &) const = default;
};

FolderIdentity identityOf(const BY_HANDLE_FILE_INFORMATION &info);

// True when `folder` is one of those folders or holds one.
bool isOrHoldsProtectedFolder(const FolderIdentity &folder);

}  // namespace belmarin
