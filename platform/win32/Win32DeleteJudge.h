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
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace belmarin {

class Win32DeleteJudge {
public:
    explicit Win32DeleteJudge(const Win32TempRoot &root) : root_(root) {}

    // As OsServices::prepareDeletes(): new rules, and unless they carry on
    // the same clean, nothing changed yet.
    void prepare(const DeleteRules &rules);
    // As OsServices::deleteFile() and removeFolder(); `os` pauses before the
    // one more try at an entry another program holds for a moment.
    Removal deleteFile(std::string_view path, OsServices &os);
    Removal removeFolder(std::string_view path, OsServices &os);
    // The newest of the file's write, change and creation times, in FILETIME
    // ticks, as its age is judged; nothing when it cannot be looked at.
    std::optional<std::uint64_t> newestTime(std::string_view path) const;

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
    Win32Account account_;
    DeleteRules rules_;
    FolderChanges changedFolders_;
    // In a dry run, the names that would have gone, by the folder that
    // holds them, and how many names of each entry.
    std::set<std::pair<FolderIdentity, std::wstring>> namesWouldGo_;
    std::map<FolderIdentity, DWORD> linksWouldGo_;
};

}  // namespace belmarin
