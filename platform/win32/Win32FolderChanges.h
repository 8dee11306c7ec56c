// The folders a clean changes on Windows, and when each was last changed
// before: deleting an entry changes the folder that held it, and a folder the
// clean emptied must not look young for that.
#pragma once

#include "platform/win32/Win32Removal.h"

#include <windows.h>

#include <map>
#include <optional>

namespace belmarin {

class FolderChanges {
public:
    // Before the clean changes an entry of the folder held as `folder`:
    // notes when the folder was last changed by anyone but the clean.
    void noteBefore(HANDLE folder);
    // After such a change is done (the entry's handle closed): notes the
    // times the clean's own change gave the folder.
    void noteAfter(HANDLE folder);

    // When the folder judged as `facts` was last changed: before this clean
    // changed it, as long as its latest change is still the clean's own;
    // anyone else's change since makes it as young as that change.
    std::uint64_t lastChange(const EntryFacts &facts) const;

private:
    struct Before {
        std::uint64_t changed;
        std::uint64_t created;  // a new folder given the same id is not this one
        std::optional<ChangeTimes> ownChange;
    };
    std::map<FolderIdentity, Before> folders_;
};

}  // namespace belmarin
