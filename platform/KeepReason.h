// A value every layer passes on, from the services that judge an entry to
// the front ends that tell the user.
#pragma once

#include <cstdint>
#include <string_view>

namespace belmarin {

// Why an entry below the temporary folder was left where it is.
enum class KeepReason : std::uint8_t {
    none,            // not kept: deleted, or simply not there any more
    inUse,           // held open, mapped, locked, a live socket, a working or mounted-on folder
    liveLock,        // a lock or pid file naming a running process
    systemExcluded,  // the system keeps it (tmpfiles.d exclusions, standing entries)
    rule,            // the user's own keep patterns
    tooYoung,        // changed or read more recently than the minimum age
    notOwned,        // another user's entry
    mountPoint,      // another file system is mounted here
    unknownUse,      // whether it is in use could not be told, so nothing is deleted
    refused,         // the system refused the change
    deletePending,   // already deleted by another program that still holds it open
    placeholder,     // its data lives elsewhere (cloud, offline) or it is a special reparse point
    fifo,            // a FIFO: a program waiting to open it cannot be seen
    hiddenUse,       // some processes could not be looked at, and nothing else shows it unused
    unprobed,        // a socket that could not be asked whether a server listens
    wholeFolder,     // in a folder kept whole, since something else in it had to stay
};

// A short English phrase for the reason, for messages and machine output.
std::string_view keepReasonText(KeepReason reason);

// True when the entry was one the running user could have had deleted and
// something kept it: its use, its age, the user's own rules. False for
// another user's entries, another file system's mount point and what the
// system's own rules keep, which no clean of this user's ever removes.
bool concernsUser(KeepReason reason);

}  // namespace belmarin
