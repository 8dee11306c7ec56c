// Lock and pid files: a server writes its process id into one so that a
// second copy of it does not start. While that process runs the file is live
// even though nobody holds it open; once the process is gone it is stale.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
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

// Who holds a lock that is a symbolic link: programs that make a lock in one
// atomic step write its holder into a link's target, which needs no file.
struct LockLinkHolder {
    std::string host;  // empty where the target names an address instead
    pid_t pid = 0;
    std::optional<std::int64_t> bootTime;  // seconds since the epoch, where given
};

// The holder a lock link's target names, in the forms in use:
//   "user@host.1234:1718000000"  an editor's lock beside the file it edits
//                                (the boot time may be left out)
//   "host:1234", "host/ns:1234"  a version control system's working lock
//   "127.0.1.1:+1234"            a browser profile's lock
std::optional<LockLinkHolder> lockLinkHolderOf(std::string_view target);

// True when the link `name` in the folder `parent`, looked up as `status`,
// names a running process of this machine, started since its last boot.
bool isLiveLockLink(int parent, std::string_view name, const struct stat &status);

}  // namespace belmarin
