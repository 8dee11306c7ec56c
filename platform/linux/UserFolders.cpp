#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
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
    // Only absolute paths: a relative one would name a folder below wherever
    // the program happens to run. The account is the one the program acts as.
    std::vector<std::string> homes;
    if (auto home = environmentValue("HOME"); home && home->front() == '/')
        homes.push_back(*home);
    std::array<char, 4096> buffer{};
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir == '/')
        homes.emplace_back(found->pw_dir);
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
