// What the user asked for on the command line.
#pragma once

#include "cleaner/SizeLimit.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace belmarin::cli {

enum class Command { scan, list, clean };

struct Invocation {
    Command command = Command::scan;
    std::optional<std::string> tempDir;  // --temp-dir, else TMPDIR, else the system's default
    bool json = false;                   // scan, clean
    bool nulSeparated = false;           // list -0
    bool dryRun = false;                 // clean
    bool verbose = false;                // clean
    std::optional<std::chrono::seconds> olderThan;         // clean; overrides MinimumAge
    std::optional<std::chrono::seconds> defaultOlderThan;  // clean; used when the settings set no MinimumAge
    std::vector<std::string> keep;                  // clean; added to the settings' Keep
    std::vector<std::string> whole;                 // clean; added to the settings' Whole
    std::optional<SizeLimit> maxSize;               // clean; overrides MaxSize
    std::optional<std::chrono::seconds> maxSizeOlderThan;  // clean; overrides MaxSizeMinimumAge
};

// An invocation to run, or the status to exit with at once: 0 after --help or
// --version, 2 after a usage error (reported on stderr in one line).
struct ParsedArguments {
    std::optional<Invocation> invocation;
    int exitStatus = 0;
};

ParsedArguments parseArguments(int argc, const char *const *argv);

}  // namespace belmarin::cli
