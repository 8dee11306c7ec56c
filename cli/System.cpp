#include "cli/System.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/Win32Text.h"

#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace belmarin::cli {

namespace {

// Read in a signal handler: a lock-free atomic is safe there.
std::atomic<WorkMonitor *> interruptTarget{nullptr};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<WorkMonitor *>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void stopWork(int signal)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    if (WorkMonitor *monitor = interruptTarget.load())
        monitor->stop.store(true);
    // The next signal of this kind ends the process, should the work hang.
    std::signal(signal, SIG_DFL);
}

}  // namespace

#ifdef _WIN32

// A console understands escapes once asked to (stderrTakesEscapes); where it
// cannot be asked, the line is padded instead.
bool terminalClearsLines() { return stderrTakesEscapes(); }

void useBinaryStdout() { ::_setmode(::_fileno(stdout), _O_BINARY); }

#else

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool terminalClearsLines()
{
    const char *term = std::getenv("TERM");
    return term && *term && std::string_view(term) != "dumb";
}

void useBinaryStdout() {}

std::vector<std::string> commandLineArguments(int argc, ArgumentChar *argv[]) { return {argv, argv + argc}; }

void prepareConsole() {}

void writeStdout(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }


std::string_view helpPlaces()
{
    return "The temporary folder is --temp-dir, else $TMPDIR, else /tmp.\n"
           "Settings: $XDG_CONFIG_HOME/belmarin/belmarin.conf (MinimumAge=, Keep=, MaxSize=, MaxSizeMinimumAge=).\n";
}

#endif

InterruptStopsWork::InterruptStopsWork(WorkMonitor &monitor)
{
    interruptTarget.store(&monitor);
    std::signal(SIGINT, stopWork);
    std::signal(SIGTERM, stopWork);
}

int InterruptStopsWork::signalSeen() { return stopSignal.load(); }

InterruptStopsWork::~InterruptStopsWork()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    interruptTarget.store(nullptr);
}

}  // namespace belmarin::cli
