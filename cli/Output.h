// What the commands print on stdout: text for people, --json for scripts.
// Text quotes names that could forge a line (PathText.h); -0 and JSON keep
// every byte.
#pragma once

#include "cleaner/Reports.h"
#include "components/StringList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace belmarin::cli {

// "512 B", "3.4 KiB", "1.2 GiB".
std::string humanBytes(std::int64_t bytes);

void printScan(const std::string &tempDir, const ScanReport &report, bool json);

// Each path followed by a new line (quoted where needed), or as it is and
// followed by NUL when `nulSeparated`.
void printPaths(const TStringList &paths, bool nulSeparated);

struct CleanOutput {
    const std::string &tempDir;
    const CleanReport &report;
    const ScanReport &scanned;  // for the folders the scan could not read
    bool dryRun = false;
    bool verbose = false;
};

void printClean(const CleanOutput &clean, bool json);

// True when the clean kept something the user could have had deleted, not
// only other users' entries, mount points and what the system keeps.
bool keptWhatConcernsUser(const CleanReport &report);

// Writes out what is buffered for stdout. Why it could not be written, or
// nothing when all of it was.
std::optional<std::string> outputFailure();

}  // namespace belmarin::cli
