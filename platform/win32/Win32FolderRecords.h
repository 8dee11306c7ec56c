// Reading a folder's entries on Windows: by its path, for a folder outside
// the temporary folder, or through a handle already held open, so that no
// name is looked up again on the way.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace belmarin {

using FindDataSink = std::function<void(const WIN32_FIND_DATAW &)>;

// Calls `visit` for every entry of `folder` (a long-path form without a
// trailing separator), "." and ".." included, as Windows lists them.
// ERROR_SUCCESS, or why the folder could not be read.
DWORD forEachEntry(const std::wstring &folder, const FindDataSink &visit);

// The same for the folder held open as `folder` (with FILE_LIST_DIRECTORY):
// nothing put in a folder's place meanwhile can be listed instead. Only the
// name, the attributes and the size are filled in.
void forEachEntryOf(HANDLE folder, const FindDataSink &visit);

// True when every entry of the folder held open as `folder`, "." and ".."
// aside, is one `gone` accepts (given its name); false when the folder
// cannot be read. Reads no further than the first entry that stays.
bool holdsOnly(HANDLE folder, const std::function<bool(std::wstring_view name)> &gone);

}  // namespace belmarin
