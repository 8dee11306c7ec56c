// The temporary folder as Windows names it, and the one way to reach an entry
// below it for a change. The folder is shared with other programs and users:
// a folder on the way could be swapped for a junction between the scan and
// the clean. So every folder from the temporary folder down to the entry is
// opened by its name inside the one above, without following a reparse
// point, checked, and held open without sharing delete access, which keeps it
// from being renamed or removed, until the change is made.
#pragma once

#include "platform/TempFolderRefusal.h"
#include "platform/win32/Win32Handle.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// What GetTempPath2W, or GetTempPathW where that is missing, answers (for
// SYSTEM, GetTempPath2W ignores TMP). Empty when it fails.
std::wstring systemTempFolder();

// A folder the user gave, as given but for "/", which becomes "\".
std::wstring givenTempFolder(std::wstring folder);

class Win32TempRoot {
public:
    // Takes `configured` when it is an absolute path to an existing folder
    // on this computer (neither a network share nor a drive mapped to one,
    // nor reached through a link to one) that is not the root of a drive or
    // volume, is not and does not hold the
    // Windows folder, Program Files, ProgramData or the user's profile, and
    // is owned by this user, SYSTEM or Administrators, as is every link on
    // the way to it; otherwise there is no usable folder. The folder itself
    // may be reached through such a link.
    explicit Win32TempRoot(const std::wstring &configured);

    // The folder as configured, in UTF-8, or empty when it is not usable.
    const std::string &path() const { return path_; }
    // Why path() is empty; TempFolderRefusal::none when it is not.
    TempFolderRefusal refusal() const { return refusal_; }

    // An entry below the folder, reached for a change or a read: only through
    // the handles, never by its path.
    struct Entry {
        std::vector<UniqueHandle> held;  // the folders from the temporary folder down
        std::wstring name;               // the entry's name in held.back(); empty from holdFolder()
    };

    // The entry `path` names, its folders held. Nothing for the temporary
    // folder itself, a path outside it, a name that is empty, ".", ".." or
    // holds "/" or ":", when a reparse point or a file stands on the way, or
    // when the folder is no longer the one taken at start.
    std::optional<Entry> locate(std::string_view path) const;

    // The folder `path` names (the temporary folder itself included), held
    // with all its parents up to the temporary folder, for reading it. Sets
    // `error` to why not when it cannot be held (ERROR_ACCESS_DENIED for a
    // folder the user may not read).
    std::optional<Entry> holdFolder(std::string_view path, DWORD &error) const;

    // True when `path` is the temporary folder or below it.
    bool contains(std::string_view path) const { return relativePart(path).has_value(); }

private:
    // Takes `configured` as the constructor says, or tells why not.
    TempFolderRefusal takeFolder(const std::wstring &configured);
    std::optional<std::string_view> relativePart(std::string_view path) const;
    std::optional<Entry> reach(std::string_view path, bool holdLast, DWORD &error) const;

    std::string path_;
    TempFolderRefusal refusal_ = TempFolderRefusal::none;
    std::string prefix_;      // path_ with exactly one separator at the end
    std::wstring finalPath_;  // the folder in long-path form, links resolved, no trailing separator
    DWORD volume_ = 0;        // the folder's identity, checked before every change
    ULONGLONG fileIndex_ = 0;
};

}  // namespace belmarin
