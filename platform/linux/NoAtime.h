// Reading a file or listing a folder updates its access time, which makes it
// look recently used to every later clean, ours and systemd-tmpfiles' alike.
// O_NOATIME prevents that where the kernel allows it: for the owner and for
// root.
#pragma once

#include <fcntl.h>

#include <cerrno>

namespace belmarin {

// Calls `open(flags)` with O_NOATIME added, and again without it when the
// kernel refuses the flag (EPERM: neither the owner nor privileged). Not for
// O_PATH, which reads nothing.
template <typename Open>
int openWithoutTouching(int flags, const Open &open)
{
    const int fd = open(flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return fd;
    return open(flags);
}

}  // namespace belmarin
