// Reads a folder's entries straight from the kernel in large batches: a walk
// opens every folder twice, and the directory stream's own checks would add
// two calls each time.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <dirent.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace belmarin {

class FolderReader {
public:
    // Calls `sink(name, type)` for every entry of the folder `folder` is open
    // on, "." and ".." included; `type` is a DT_ value, DT_UNKNOWN where the
    // file system does not tell. Stops at the end or at a read error.
    template <typename Sink>
    void forEach(const UniqueFd &folder, Sink &&sink)
    {
        if (buffer_.empty())
            buffer_.resize(kBufferSize);
        for (;;) {
            const ssize_t filled = ::getdents64(folder.get(), buffer_.data(), buffer_.size());
            if (filled <= 0)
                return;
            for (std::size_t offset = 0; offset < static_cast<std::size_t>(filled);) {
                const auto *entry = reinterpret_cast<const dirent64 *>(buffer_.data() + offset);
                sink(std::string_view(entry->d_name), entry->d_type);
                offset += entry->d_reclen;
            }
        }
    }

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;
    std::vector<char> buffer_;  // kept between folders
};

}  // namespace belmarin
