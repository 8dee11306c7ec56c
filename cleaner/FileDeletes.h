// The file deletes of a clean, split by folder between this thread and, where
// the services give them, a few delete workers on threads of their own:
// deletes in different folders do not wait for each other in the kernel.
#pragma once

#include "components/StringList.h"
#include "components/WorkMonitor.h"
#include "platform/OsServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// An entry a clean left in place, and why.
struct KeptEntry {
    std::string path;
    KeepReason reason = KeepReason::none;
};

// What the deletes did, with every list in the order of the files.
struct FileDeletes {
    std::int64_t removed = 0;
    std::int64_t bytes = 0;  // at most INT64_MAX
    std::vector<KeptEntry> kept;
    std::vector<std::string> deleted;  // filled when asked for
    bool stopped = false;              // a stop came before every file had its turn
};

struct FileDeleteOptions {
    // Files it keeps are kept for the user's rule, without a delete.
    std::function<bool(std::string_view path)> keptByRule;
    WorkMonitor *monitor = nullptr;  // counts each file judged; its stop ends the deletes
    bool listDeleted = false;
};

// Deletes the files of `files` through `os` and its delete workers. The
// outcome is the one deleting them in order on this thread would give, save
// that after a stop other files may have had their turn.
FileDeletes deleteFiles(const TStringList &files, OsServices &os, const FileDeleteOptions &options);

}  // namespace belmarin
