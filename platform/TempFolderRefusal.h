// Why a folder cannot serve as the temporary folder, so that each front end
// can say so in its own words.
#pragma once

#include <cstdint>
#include <string_view>

namespace belmarin {

enum class TempFolderRefusal : std::uint8_t {
    none,            // the folder is usable
    unusable,        // refused, for a reason these services do not tell
    notAbsolute,     // empty, or a path relative to the working folder
    missing,         // nothing is there, or a name on the way is not a folder
    notAFolder,      // a file or another entry that is not a folder
    inaccessible,    // a folder the user may not read, write and search
    untrustedOwner,  // the folder, or a link on the way to it, belongs to another user
    systemRoot,      // the root folder
    pseudoFileSystem,  // a window on the kernel or the devices
    homeFolder,      // the user's home folder or another user's, or a folder that holds one
    systemTree,      // the system's own files (/etc, /usr, /var and the like), or a folder in them
    windowsFolder,   // Windows' own folders, or a folder that holds one
    networkFolder,   // on another computer: a network share, or a drive mapped to one
};

// A short English explanation, to follow "cannot use FOLDER: ".
constexpr std::string_view refusalText(TempFolderRefusal refusal)
{
    switch (refusal) {
    case TempFolderRefusal::none:
        return "it is usable";
    case TempFolderRefusal::unusable:
        return "it is not a usable temporary folder";
    case TempFolderRefusal::notAbsolute:
        return "it is not an absolute path";
    case TempFolderRefusal::missing:
        return "it does not exist";
    case TempFolderRefusal::notAFolder:
        return "it is not a folder";
    case TempFolderRefusal::inaccessible:
        return "it is not a folder you may read, write and enter";
    case TempFolderRefusal::untrustedOwner:
        return "it, or a link on the way to it, belongs to another user";
    case TempFolderRefusal::systemRoot:
        return "it is the root folder";
    case TempFolderRefusal::pseudoFileSystem:
        return "it is a window on the kernel or the devices, not a folder of files";
    case TempFolderRefusal::homeFolder:
        return "it is, or holds, your home folder or another user's";
    case TempFolderRefusal::systemTree:
        return "it is one of the system's own folders (/etc, /usr, /var and the like), or lies inside one";
    case TempFolderRefusal::windowsFolder:
        return "it is, or holds, one of Windows' own folders (the Windows folder, Program Files, ProgramData)";
    case TempFolderRefusal::networkFolder:
        return "it is on another computer (a network share, or a drive mapped to one)";
    }
    return "it is not a usable temporary folder";
}

}  // namespace belmarin
