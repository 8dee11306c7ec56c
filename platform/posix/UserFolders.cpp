#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace belmarin {

std::optional<std::string> environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::vector<std::string> homeFolders()
{
    std::vector<std::string> homes;
    if (auto home = environmentValue("HOME"))
        homes.push_back(*home);
    if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir)
        homes.emplace_back(account->pw_dir);
    return homes;
}

std::string userConfigFolder()
{
    // The base directory rules ignore a relative value.
    if (auto configured = environmentValue("XDG_CONFIG_HOME"); configured && configured->front() == '/')
        return *configured;
    const std::vector<std::string> homes = homeFolders();
    return homes.empty() ? std::string() : homes.front() + "/.config";
}

}  // namespace belmarin
