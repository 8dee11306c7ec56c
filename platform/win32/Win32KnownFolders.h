// Folders Windows gives a name, read where the shell itself reads them (the
// registry and the account's token) rather than through shell32 or ole32:
// those bring user32 with them, and a console program that loads user32 is
// told of no logoff or shutdown.
#pragma once

#include <string>
#include <vector>

namespace belmarin {

// The running account's profile folder (FOLDERID_Profile); empty when it
// cannot be told.
std::wstring profileFolder();

// The roaming application data folder (FOLDERID_RoamingAppData); empty when
// it cannot be told.
std::wstring roamingAppDataFolder();

// The Windows folder, both Program Files folders and ProgramData, each as
// both the 64-bit and the 32-bit view of the registry name it: a 32-bit
// program is shown "Program Files (x86)" under either name. Some may be
// empty or the same.
std::vector<std::wstring> windowsOwnFolders();

}  // namespace belmarin
