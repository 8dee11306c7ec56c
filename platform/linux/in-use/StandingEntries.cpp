#include "platform/linux/in-use/StandingEntries.h"

#include "platform/linux/in-use/ProcFiles.h"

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

std::optional<uid_t> credentialCacheUser(std::string_view relative)
{
    constexpr std::string_view kPrefix = "krb5cc_";
    const std::string_view top = relative.substr(0, relative.find('/'));
    if (!top.starts_with(kPrefix))
        return std::nullopt;
    const std::string_view rest = top.substr(kPrefix.size());
    const std::string_view written = rest.substr(0, rest.find('_'));
    const std::string_view suffix = rest.substr(written.size());
    const auto user = numberOf<uid_t>(written);
    // A uid as the library writes it, with no leading zero; -1 is no user.
    if (!user || (written.size() > 1 && written.front() == '0') || *user == static_cast<uid_t>(-1))
        return std::nullopt;
    if (!suffix.empty() && suffix.size() < 2)
        return std::nullopt;
    return user;
}

}  // namespace belmarin
