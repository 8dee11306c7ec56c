// The command's few ties to the operating system, one small function each;
// System.cpp holds a POSIX and a Windows half.
#pragma once

#include "components/WorkMonitor.h"

#include <string>
#include <string_view>
#include <vector>

namespace belmarin::cli {

// What the program's entry is given: on Windows the wide arguments (wmain),
// as the ANSI code page would turn a name such as 临时 into "??".
#ifdef _WIN32
using ArgumentChar = wchar_t;
#else
using ArgumentChar = char;
#endif

// The command line in UTF-8.
std::vector<std::string> commandLineArguments(int argc, ArgumentChar *argv[]);

// On Windows, Ctrl-Break, closing the console, logoff and shutdown then stop
// the work as Ctrl-C does (see InterruptStopsWork). Nothing elsewhere.
void prepareConsole();

// Writes `text` (UTF-8) to stdout: to a Windows console as UTF-16, so that
// any name shows; elsewhere, and to pipes and files, the bytes as they are.
void writeStdout(std::string_view text);

#ifdef _WIN32
// True when the console on stderr takes "ESC [ K", once its virtual-terminal
// mode is on; terminalClearsLines() asks it.
bool stderrTakesEscapes();
#endif

// The help's lines that name the temporary folder and the settings file as
// this system has them.
std::string_view helpPlaces();

// True when stderr is a terminal, where progress is worth drawing.
bool stderrIsTerminal();

// True when the terminal clears to the end of a line on ESC[K; a dumb one
// (TERM=dumb, or none named) prints it as it is.
bool terminalClearsLines();

// Makes stdout write bytes as they are (no newline translation on Windows).
void useBinaryStdout();

// While alive, Ctrl-C and SIGTERM set `monitor.stop`; the running command
// then ends between two entries, so a file is either deleted or left whole.
// A second signal ends the process at once.
class InterruptStopsWork {
public:
    explicit InterruptStopsWork(WorkMonitor &monitor);
    ~InterruptStopsWork();
    // The signal that asked for the stop (SIGINT or SIGTERM), or 0.
    static int signalSeen();
    InterruptStopsWork(const InterruptStopsWork &) = delete;
    InterruptStopsWork &operator=(const InterruptStopsWork &) = delete;
};

}  // namespace belmarin::cli
