#include "platform/linux/in-use/FileLease.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

namespace belmarin {

namespace {

void ignoreLeaseBreak(int) {}

// True when a lease break's SIGIO, the kernel's default signal, cannot end
// the program: chosen once for the process, so that no lease costs a call to
// choose its own. SIGIO ends a program unless a handler is set. Where nobody
// set one, a handler that does nothing is set: a handler, unlike an ignored
// signal, is not passed on to programs started later, and with SA_RESTART no
// call of ours is cut short. Where someone else handles SIGIO, their handler
// must not see our leases: each lease then signals with SIGURG, which is
// ignored unless a handler is set.
bool leaseBreaksNeedNoSignal()
{
    static const bool chosen = [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL)
            return current.sa_handler == ignoreLeaseBreak;
        struct sigaction quiet {};
        quiet.sa_handler = ignoreLeaseBreak;
        quiet.sa_flags = SA_RESTART;
        ::sigemptyset(&quiet.sa_mask);
        return ::sigaction(SIGIO, &quiet, nullptr) == 0;
    }();
    return chosen;
}

}  // namespace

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
    // An open by someone else while the lease is held signals us.
    if (!leaseBreaksNeedNoSignal() && ::fcntl(file_.get(), F_SETSIG, SIGURG) != 0)
        return;
    if (::fcntl(file_.get(), F_SETLEASE, F_WRLCK) == 0)
        state_ = State::held;
    else if (errno == EAGAIN)
        state_ = State::inUse;
}

}  // namespace belmarin
