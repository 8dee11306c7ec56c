// The changing side of the Windows services: each delete or folder removal
// below the temporary folder judged by the rules of the clean, and judged
// again through the handle that makes it, which shares nothing: what the
// entry is then is what goes.
#pragma once

#include "platform/OsServices.h"
#include "platform/win32/Win32FolderChanges.h"
#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Open.h"
#include "platform/win32/Win32Owner.h"
#include "platform/win32/Win32Removal.h"
#include "platform/win32/Win32TempRoot.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace belmarin {

// The newest of the file's write, change and creation times, in FILETIME
// ticks, as its age is judged; nothing when it cannot be looked at.
std::optional<std::uint64_t> newestTime(const Win32TempRoot &root, std::string_view path);

class Win32DeleteJudge {
public:
    // What the judges of one clean note: the folders it changed, and in a
    // dry run the names that would have gone, by the folder that holds them,
    // and how many names of each entry.
    struct Notes {
        FolderChanges changedFolders;
        std::set<std::pair<FolderIdentity, std::wstring>> namesWouldGo;
        std::map<FolderIdentity, DWORD> linksWouldGo;
    };

    // A judge of a new clean under `rules`, with nothing noted yet, for
    // entries that belong to `account`.
    Win32DeleteJudge(const Win32TempRoot &root, const Win32Account &account, const DeleteRules &rules)
        : root_(root), account_(account), rules_(rules), notes_(std::make_shared<Notes>())
    {
    }
    // A judge that carries on the other's clean under `rules`: what either
    // changes, or in a dry run would delete, is noted for both.
    Win32DeleteJudge(const Win32DeleteJudge &carriedOn, const DeleteRules &rules)
        : root_(carriedOn.root_), account_(carriedOn.account_), rules_(rules), notes_(carriedOn.notes_)
    {
    }

    // As Deleter::deleteFile() and removeFolder(); `os` pauses before the
    // one more try at an entry another program holds for a moment.
    Removal deleteFile(std::string_view path, OsServices &os);
    Removal removeFolder(std::string_view path, OsServices &os);

private:
    // An entry opened without sharing, and what it is through that handle.
    struct Target {
        UniqueHandle handle;
        EntryFacts facts;
    };

    // Dated, in FILETIME ticks, less than the minimum age ago or later.
    bool tooYoung(std::uint64_t changed) const;
    // Opens the entry to look at it, sharing everything, and judges what can
    // be told without taking it from anyone: owner, kind, age. Sets `kept`
    // and gives nothing when the entry stays.
    std::optional<EntryFacts> judge(const Win32TempRoot::Entry &entry, bool folder, KeepReason &kept) const;
    // Opens the entry judged as `judged` without sharing, for the delete, and
    // gives what it is through that handle: nothing, with `kept` set, while
    // another program holds it, when it is no longer that entry, or when it
    // changed since it was judged and is too young now.
    std::optional<Target> openToDelete(const Win32TempRoot::Entry &entry, const EntryFacts &judged, bool folder,
                                       OsServices &os, KeepReason &kept) const;
    OpenedEntry openWithRetry(const Win32TempRoot::Entry &entry, ACCESS_MASK access, ULONG options,
                              OsServices &os) const;
    // A folder too young to remove stays for its age only when it would be
    // empty; one that holds entries is simply left alone.
    Removal youngFolder(const Win32TempRoot::Entry &entry) const;
    // True when the folder `entry` names holds nothing, or in a dry run
    // nothing but names that would have gone; false when it cannot be read.
    bool emptyButForWhatWouldGo(const Win32TempRoot::Entry &entry) const;
    // In a dry run: notes the name `entry` as gone, and gives the bytes that
    // would be freed: a file's, once its last name went.
    std::uint64_t noteWouldGo(const Win32TempRoot::Entry &entry, const EntryFacts &facts);

    const Win32TempRoot &root_;
    const Win32Account &account_;
    DeleteRules rules_;
    std::shared_ptr<Notes> notes_;
};

}  // namespace belmarin
