// Entries directly below the temporary folder that the system and the usual
// cleaners keep even where no tmpfiles.d line says so: the X11 and ICE socket
// folders, fsck's and quota's files, and the private folders that systemd and
// snapd hand to the services they run.
#pragma once

#include <string_view>

namespace belmarin {

// True when the entry `relative` names below the temporary folder is one of
// them, or lies inside a private folder.
bool isStandingEntry(std::string_view relative, bool isFolder);

}  // namespace belmarin
