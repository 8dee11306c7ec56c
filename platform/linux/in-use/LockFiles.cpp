#include "platform/linux/in-use/LockFiles.h"

#include "platform/linux/in-use/ProcFiles.h"

#include "platform/linux/NoAtime.h"
#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

// The machine's name up to its first dot: a lock may carry either form.
std::string_view shortHostName(std::string_view host) { return host.substr(0, host.find('.')); }

// When this machine last booted, in seconds since the epoch.
std::optional<std::int64_t> bootTime()
{
    const UniqueFd stat(::open("/proc/stat", O_RDONLY | O_CLOEXEC));
    if (!stat)
        return std::nullopt;
    std::string text(16384, '\0');
    const ssize_t n = ::read(stat.get(), text.data(), text.size());
    if (n <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    const std::size_t line = text.find("\nbtime ");
    if (line == std::string::npos)
        return std::nullopt;
    const std::size_t start = line + 7;
    return numberOf<std::int64_t>(std::string_view(text).substr(start, text.find('\n', start) - start));
}

// A boot time that differs from the machine's by more than the slack was
// written before the last boot. Programs read the boot time in different
// ways, which may differ by a few seconds.
constexpr std::int64_t kBootTimeSlack = 120;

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

std::optional<LockLinkHolder> lockLinkHolderOf(std::string_view target)
{
    LockLinkHolder holder;
    const std::size_t colon = target.rfind(':');
    // "address:+pid"
    if (colon != std::string_view::npos && target.substr(colon + 1).starts_with('+')) {
        const auto pid = numberOf<pid_t>(target.substr(colon + 2));
        if (!pid || *pid <= 0 || colon == 0)
            return std::nullopt;
        holder.pid = *pid;
        return holder;
    }
    // "user@host.pid" or "user@host.pid:boot"
    if (const std::size_t at = target.find('@'); at != std::string_view::npos && at > 0) {
        std::string_view rest = target.substr(at + 1);
        if (const std::size_t boot = rest.find(':'); boot != std::string_view::npos) {
            holder.bootTime = numberOf<std::int64_t>(rest.substr(boot + 1));
            if (!holder.bootTime)
                return std::nullopt;
            rest = rest.substr(0, boot);
        }
        const std::size_t dot = rest.rfind('.');
        const auto pid = dot == std::string_view::npos ? std::nullopt : numberOf<pid_t>(rest.substr(dot + 1));
        if (!pid || *pid <= 0 || dot == 0)
            return std::nullopt;
        holder.host = rest.substr(0, dot);
        holder.pid = *pid;
        return holder;
    }
    // "host:pid" or "host/namespace:pid"
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    const auto pid = numberOf<pid_t>(target.substr(colon + 1));
    const std::string_view host = target.substr(0, std::min(colon, target.find('/')));
    if (!pid || *pid <= 0 || host.empty())
        return std::nullopt;
    holder.host = host;
    holder.pid = *pid;
    return holder;
}

bool isLiveLockLink(int parent, std::string_view name, const struct stat &status)
{
    if (!S_ISLNK(status.st_mode))
        return false;
    // A target longer than a host, a user and two numbers is no lock.
    std::array<char, 512> target{};
    const ssize_t n = ::readlinkat(parent, std::string(name).c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) == target.size())
        return false;
    const auto holder = lockLinkHolderOf(std::string_view(target.data(), static_cast<std::size_t>(n)));
    if (!holder || !isRunning(holder->pid))
        return false;
    if (!holder->host.empty()) {
        std::array<char, 256> host{};
        if (::gethostname(host.data(), host.size() - 1) != 0 ||
            shortHostName(holder->host) != shortHostName(host.data()))
            return false;
    }
    if (holder->bootTime) {
        const auto booted = bootTime();
        if (booted && (*holder->bootTime > *booted + kBootTimeSlack || *holder->bootTime < *booted - kBootTimeSlack))
            return false;
    }
    return true;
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
