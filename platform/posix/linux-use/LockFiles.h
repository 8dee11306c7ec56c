// Lock and pid files: a server writes its process id into one so that a
// second copy of it does not start. While that process runs the file is live
// even though nobody holds it open; once the process is gone it is stale.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string_view>

namespace belmarin {

// A name ending in "lock", ".lck" or ".pid", in any case.
bool hasLockFileName(std::string_view name);

// The process id a lock file's first line holds, after blanks: "  1234\n"
// as X servers write it, "1234\n…" as database servers do.
std::optional<pid_t> processIdOf(std::string_view firstBytes);

// True when `name` in the folder `parent` is a regular lock file whose first
// line names a running process, or one this user may not read, which could.
// `status` is the entry as just looked up; a file swapped for something else
// since then is not read.
bool isLiveLockFile(int parent, std::string_view name, const struct stat &status);

}  // namespace belmarin
