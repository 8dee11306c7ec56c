// The scan state and the work behind Scan and Clean, without any widget, so
// that it can be driven and tested on its own. The main window calls it and
// only shows what it reports.
#pragma once

#include "components/FindFile.h"
#include "platform/OsServices.h"

#include <cstdint>
#include <string>

namespace belmarin {

struct ScanReport {
    std::int64_t TotalDir = 0;    // subfolders below the temporary folder
    std::int64_t TotalFile = 0;   // files found
    std::int64_t TotalSpace = 0;  // bytes those files occupy
};

struct CleanReport {
    std::int64_t dirsRemoved = 0;     // folders this clean removed
    std::int64_t filesRemoved = 0;    // scanned files this clean deleted
    std::int64_t bytesRecovered = 0;  // bytes those files held when deleted
    std::int64_t filesLeft = 0;       // files still below the temporary folder
};

class TempCleaner {
public:
    explicit TempCleaner(OsServices &os);

    // Asks the services for the temporary folder and keeps it with one
    // separator at the end. False when there is none.
    bool locateTempDir();
    const std::string &TempDir() const { return TempDir_; }

    // The two finder passes of Scan and the counts they give. Leaves the
    // files found in FindFile1.Files().
    ScanReport scan();

    // Deletes the files of FindFile1.Files(), removes the folders left empty,
    // and counts what is left. Afterwards FindFile1.Files() lists the files
    // still there.
    CleanReport clean();

    const ScanReport &lastScan() const { return scan_; }

    TFindFile FindFile1;

private:
    void listEverything();
    void listFilesOnly();

    OsServices &os_;
    std::string TempDir_;
    ScanReport scan_;
    std::int64_t EntryCount = 0;
    std::int64_t FileEntryCount = 0;
    std::int64_t DirLeft = 0;
};

}  // namespace belmarin
