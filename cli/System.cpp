#include "cli/System.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include "platform/Win32TempRoot.h"
#include "platform/Win32Text.h"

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

// Used as given: GetTempPath2W, run as SYSTEM, would ignore TMP.
void setTemporaryFolder(const std::string &folder) { setGivenTempFolder(toWide(folder)); }

#else

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void useBinaryStdout() {}

void setTemporaryFolder(const std::string &folder) { ::setenv("TMPDIR", folder.c_str(), 1); }

std::vector<std::string> commandLineArguments(int argc, char *argv[]) { return {argv, argv + argc}; }

void prepareConsole() {}

void writeStdout(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

bool stderrTakesEscapes() { return true; }

std::string_view helpPlaces()
{
    return "The temporary folder is --temp-dir, else $TMPDIR, else /tmp.\n"
           "Settings: $XDG_CONFIG_HOME/belmarin/belmarin.conf (MinimumAge=, Keep=).\n";
}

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
