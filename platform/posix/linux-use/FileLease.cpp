#include "platform/posix/linux-use/FileLease.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

namespace belmarin {

FileLease::FileLease(int parent, const char *name, const struct stat &expected)
{
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOATIME;
    file_.reset(::openat(parent, name, O_RDONLY | kFlags));
    // A file its owner may only write (a mode-0200 log) is leased just as well
    // through a write-only descriptor; opening one truncates nothing.
    if (!file_ && errno == EACCES)
        file_.reset(::openat(parent, name, O_WRONLY | kFlags));
    if (!file_) {
        if (errno == ENOENT || errno == ELOOP)
            state_ = State::gone;
        // Another holder's lease would make the open wait.
        else if (errno == EWOULDBLOCK || errno == ETXTBSY)
            state_ = State::inUse;
        return;
    }
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0 || status.st_dev != expected.st_dev || status.st_ino != expected.st_ino) {
        state_ = State::gone;
        return;
    }
    // An open by someone else while the lease is held signals us; SIGIO would
    // end the program, SIGURG is ignored unless a handler is set.
    if (::fcntl(file_.get(), F_SETSIG, SIGURG) != 0)
        return;
    if (::fcntl(file_.get(), F_SETLEASE, F_WRLCK) == 0)
        state_ = State::held;
    else if (errno == EAGAIN)
        state_ = State::inUse;
}

}  // namespace belmarin
