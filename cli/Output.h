// What the commands print on stdout: text for people, --json for scripts,
// and paths as the bytes they are.
#pragma once

#include "cleaner/TempCleaner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace belmarin::cli {

// "512 B", "3.4 KiB", "1.2 GiB".
std::string humanBytes(std::int64_t bytes);

void printScan(const std::string &tempDir, const ScanReport &report, bool json);

// Each path followed by a new line, or by NUL when `nulSeparated`.
void printPaths(const TStringList &paths, bool nulSeparated);

struct CleanOutput {
    const std::string &tempDir;
    const CleanReport &report;
    bool dryRun = false;
    bool verbose = false;
    // With --dry-run --verbose: the files that would have been deleted.
    const std::vector<std::string> *wouldGo = nullptr;
};

void printClean(const CleanOutput &clean, bool json);

}  // namespace belmarin::cli
