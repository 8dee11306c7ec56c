// The command's few ties to the operating system, one small function each;
// System.cpp holds a POSIX and a Windows half.
#pragma once

#include "components/WorkMonitor.h"

#include <string>
#include <string_view>
#include <vector>

namespace belmarin::cli {

// The command line in UTF-8: on Windows read from the wide command line, as
// the ANSI code page would turn a name such as 临时 into "??".
std::vector<std::string> commandLineArguments(int argc, char *argv[]);

// On Windows, Ctrl-Break, closing the console, logoff and shutdown then stop
// the work as Ctrl-C does (see InterruptStopsWork). Nothing elsewhere.
void prepareConsole();

// Writes `text` (UTF-8) to stdout: to a Windows console as UTF-16, so that
// any name shows; elsewhere, and to pipes and files, the bytes as they are.
void writeStdout(std::string_view text);

// True when the terminal on stderr takes "ESC [ K"; on Windows once its
// virtual-terminal mode is on.
bool stderrTakesEscapes();

// The help's lines that name the temporary folder and the settings file as
// this system has them.
std::string_view helpPlaces();

// True when stderr is a terminal, where progress is worth drawing.
bool stderrIsTerminal();

// Makes stdout write bytes as they are (no newline translation on Windows).
void useBinaryStdout();

// Makes `folder` the temporary folder of the services made after this: TMPDIR
// on POSIX, which they read once, when they are made; on Windows the folder
// as given, whatever TMP or the account would give.
void setTemporaryFolder(const std::string &folder);

// While alive, Ctrl-C and SIGTERM set `monitor.stop`; the running command
// then ends between two entries, so a file is either deleted or left whole.
// A second signal ends the process at once.
class InterruptStopsWork {
public:
    explicit InterruptStopsWork(WorkMonitor &monitor);
    ~InterruptStopsWork();
    InterruptStopsWork(const InterruptStopsWork &) = delete;
    InterruptStopsWork &operator=(const InterruptStopsWork &) = delete;
};

}  // namespace belmarin::cli
