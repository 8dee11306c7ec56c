// Whose an entry is on Windows: its owner's SID, compared with the account
// this process runs as.
#pragma once

#include <windows.h>

#include <vector>

namespace belmarin {

class Win32Account {
public:
    // Reads the process token once: its user and the owner it gives new files
    // (Administrators, when elevated).
    Win32Account();

    // True when the entry behind `handle` (opened with READ_CONTROL) belongs
    // to this account. False when its owner cannot be read.
    bool owns(HANDLE handle) const;
    // Also true for SYSTEM and Administrators, whom a folder may trust.
    bool ownsOrTrusts(HANDLE handle) const;

private:
    bool ownerIsOneOf(HANDLE handle, std::size_t count) const;

    // The account's own SIDs first, then SYSTEM's and Administrators'.
    std::vector<std::vector<BYTE>> sids_;
    std::size_t ownSids_ = 0;
};

}  // namespace belmarin
