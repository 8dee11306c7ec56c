#include "platform/posix/linux-use/StandingEntries.h"

#include <algorithm>
#include <array>

namespace belmarin {

namespace {

// Kept themselves; what is in them is judged like anything else.
constexpr std::array<std::string_view, 6> kStandingFolders{".X11-unix", ".ICE-unix", ".XIM-unix",
                                                           ".font-unix", ".Test-unix", "lost+found"};
constexpr std::array<std::string_view, 2> kStandingFiles{"quota.user", "quota.group"};

// Kept with everything in them: a running service's files live there.
bool isPrivateFolderName(std::string_view name)
{
    return name.starts_with("systemd-private-") || name == "snap-private-tmp";
}

bool isOneOf(std::string_view name, const auto &names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool isStandingEntry(std::string_view relative, bool isFolder)
{
    const std::size_t separator = relative.find('/');
    const std::string_view top = relative.substr(0, separator);
    if (isPrivateFolderName(top))
        return true;
    if (separator != std::string_view::npos)
        return false;
    return isFolder ? isOneOf(top, kStandingFolders) : isOneOf(top, kStandingFiles);
}

}  // namespace belmarin
