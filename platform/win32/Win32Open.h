// Opening an entry by its name inside a folder already held open, never by a
// full path: no folder on the way can be swapped for a junction meanwhile.
#pragma once

#include "platform/win32/Win32Handle.h"

#include <windows.h>

#include <string_view>

namespace belmarin {

struct OpenedEntry {
    UniqueHandle handle;
    DWORD error = ERROR_SUCCESS;  // why it could not be opened
    bool deletePending = false;   // another program deleted it and still holds it
};

// Opens `name` (one name, no separator) inside `folder` with `access` and
// `share`, never through a reparse point, never recalling cloud or offline
// data. `options` adds NT create options such as FILE_DIRECTORY_FILE.
OpenedEntry openInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG options = 0);

}  // namespace belmarin
