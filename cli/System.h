// The command's few ties to the operating system, one small function each;
// System.cpp holds a POSIX and a Windows half.
#pragma once

#include "components/WorkMonitor.h"

#include <string>

namespace belmarin::cli {

// True when stderr is a terminal, where progress is worth drawing.
bool stderrIsTerminal();

// True when the terminal clears to the end of a line on ESC[K; a dumb one
// (TERM=dumb, or none named) prints it as it is.
bool terminalClearsLines();

// Makes stdout write bytes as they are (no newline translation on Windows).
void useBinaryStdout();

// Points TMPDIR at `folder` for this process. The services read TMPDIR once,
// when they are made, so this must come first.
void setTemporaryFolder(const std::string &folder);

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
