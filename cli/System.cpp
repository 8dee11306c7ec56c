#include "cli/System.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace belmarin::cli {

namespace {

// Read in a signal handler: a lock-free atomic is safe there.
std::atomic<WorkMonitor *> interruptTarget{nullptr};
static_assert(std::atomic<WorkMonitor *>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void stopWork(int signal)
{
    if (WorkMonitor *monitor = interruptTarget.load())
        monitor->stop.store(true);
    // The next signal of this kind ends the process, should the work hang.
    std::signal(signal, SIG_DFL);
}

}  // namespace

#ifdef _WIN32

bool stderrIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

void useBinaryStdout() { ::_setmode(::_fileno(stdout), _O_BINARY); }

void setTemporaryFolder(const std::string &folder) { ::_putenv_s("TMP", folder.c_str()); }

#else

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void useBinaryStdout() {}

void setTemporaryFolder(const std::string &folder) { ::setenv("TMPDIR", folder.c_str(), 1); }

#endif

InterruptStopsWork::InterruptStopsWork(WorkMonitor &monitor)
{
    interruptTarget.store(&monitor);
    std::signal(SIGINT, stopWork);
    std::signal(SIGTERM, stopWork);
}

InterruptStopsWork::~InterruptStopsWork()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    interruptTarget.store(nullptr);
}

}  // namespace belmarin::cli
