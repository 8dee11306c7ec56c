/*
 * Scans fdinfo text line by line, keeps only inotify watch lines, and turns each one's hexadecimal
 * ino and sdev fields into a FileId appended to the caller's list.
 */
#include "platform/linux/in-use/InotifyWatches.h"

#include "platform/linux/in-use/ProcFiles.h"

#include <sys/sysmacros.h>

#include <cstdint>
#include <optional>

namespace belmarin {

void appendWatchedFiles(std::string_view fdinfo, std::vector<FileId> &files)
{
    forEachLine(fdinfo, [&](std::string_view line) {
        // Other fdinfo lines, such as pos or flags, are skipped.
        if (nextField(line) != "inotify")
            return;
        // Both stay empty until their field is seen; a line lacking either adds nothing.
        std::optional<ino_t> inode;
        std::optional<std::uint32_t> device;
        for (std::string_view field = nextField(line); !field.empty(); field = nextField(line)) {
            if (field.starts_with("ino:"))
                inode = numberOf<ino_t>(field.substr(4), 16);
            else if (field.starts_with("sdev:"))
                device = numberOf<std::uint32_t>(field.substr(5), 16);
        }
        // The kernel's own encoding of a device: 12 bits of major, 20 of minor.
        if (inode && device)
            files.push_back({makedev(*device >> 20, *device & 0xfffffU), *inode});
    });
}

}  // namespace belmarin
