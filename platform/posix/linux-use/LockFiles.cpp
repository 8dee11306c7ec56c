#include "platform/posix/linux-use/LockFiles.h"

#include "platform/posix/NoAtime.h"
#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <string>

namespace belmarin {

namespace {

bool endsWithIgnoringCase(std::string_view name, std::string_view ending)
{
    if (name.size() < ending.size())
        return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    }
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isRunning(pid_t pid)
{
    // EPERM: it runs, as another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

bool hasLockFileName(std::string_view name)
{
    return endsWithIgnoringCase(name, "lock") || endsWithIgnoringCase(name, ".lck") ||
           endsWithIgnoringCase(name, ".pid");
}

std::optional<pid_t> processIdOf(std::string_view firstBytes)
{
    std::string_view line = firstBytes.substr(0, firstBytes.find('\n'));
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && (isBlank(line.back()) || line.back() == '\r'))
        line.remove_suffix(1);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), pid);
    if (error != std::errc() || end != line.data() + line.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

bool isLiveLockFile(int parent, std::string_view name, const struct stat &status)
{
    if (!S_ISREG(status.st_mode) || !hasLockFileName(name))
        return false;
    // Opened by path only, checked on the descriptor, then read through it:
    // a FIFO or device swapped in under the name is never opened for reading.
    const std::string ownName(name);
    const UniqueFd handle(::openat(parent, ownName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (!handle || ::fstat(handle.get(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != status.st_ino ||
        now.st_dev != status.st_dev)
        return false;
    const std::string reopen = "/proc/self/fd/" + std::to_string(handle.get());
    const UniqueFd file(openWithoutTouching(O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                            [&](int flags) { return ::open(reopen.c_str(), flags); }));
    // A lock file this user may not read could name a running process.
    if (!file)
        return errno == EACCES;
    std::array<char, 64> prefix{};
    const ssize_t n = ::pread(file.get(), prefix.data(), prefix.size(), 0);
    if (n <= 0)
        return false;
    const std::string_view firstBytes(prefix.data(), static_cast<std::size_t>(n));
    // A first line longer than the prefix holds more than a process id.
    if (firstBytes.size() == prefix.size() && firstBytes.find('\n') == std::string_view::npos)
        return false;
    const auto pid = processIdOf(firstBytes);
    return pid && isRunning(*pid);
}

}  // namespace belmarin
