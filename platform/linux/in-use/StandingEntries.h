// Entries directly below the temporary folder that the system and the usual
// cleaners keep even where no tmpfiles.d line says so: the X11 and ICE socket
// folders, fsck's and quota's files, and the private folders that systemd and
// snapd hand to the services they run. Besides, the entries that stand for a
// user: the default Kerberos credential caches.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace belmarin {

// True when the entry `relative` names below the temporary folder is one of
// them, or lies inside a private folder.
bool isStandingEntry(std::string_view relative, bool isFolder);

// The user whose default Kerberos credential cache the entry is, or lies in:
// "krb5cc_<uid>", or "krb5cc_<uid>_<anything>" as login modules name theirs,
// directly below the temporary folder. Nothing for any other entry.
std::optional<uid_t> credentialCacheUser(std::string_view relative);

}  // namespace belmarin
