// A few folders of a tree walk held open, so that their subfolders are
// opened from them rather than by their full paths from the top. A walk that
// lists folders in the order it numbered them (breadth-first) asks for a
// folder's subfolders only after those of every lower-numbered folder, so a
// folder is let go once a higher-numbered one is asked for, and a folder that
// finds no room is the one needed last. Descriptors stay few however wide
// the tree; a folder not held is opened from the top instead.
#pragma once

#include "platform/FolderTable.h"
#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace belmarin {

class OpenFolders {
public:
    struct Held {
        FolderId folder;
        // Shared with the folders read ahead from it (see FolderLookAhead.h).
        std::shared_ptr<const UniqueFd> fd;
        bool belowTemp;  // below the temporary folder, so opened without following links
    };

    // The folder `folder` of the table `table` when it is held; lets go of
    // the lower-numbered ones.
    const Held *find(std::uint64_t table, FolderId folder)
    {
        if (table != table_)
            return nullptr;
        while (!held_.empty() && held_.front().folder < folder)
            held_.pop_front();
        return !held_.empty() && held_.front().folder == folder ? &held_.front() : nullptr;
    }

    // As find(), letting go of nothing: for a folder the walk comes to later.
    const Held *peek(std::uint64_t table, FolderId folder) const
    {
        if (table != table_)
            return nullptr;
        const auto found = std::lower_bound(held_.begin(), held_.end(), folder,
                                            [](const Held &held, FolderId wanted) { return held.folder < wanted; });
        return found != held_.end() && found->folder == folder ? &*found : nullptr;
    }

    // Holds `fd`, open on `folder`, while there is room; a folder of another
    // table replaces all that is held.
    void keep(std::uint64_t table, FolderId folder, UniqueFd fd, bool belowTemp)
    {
        if (table != table_) {
            held_.clear();
            table_ = table;
        }
        if (held_.size() < kCapacity && (held_.empty() || held_.back().folder < folder))
            held_.push_back({folder, std::make_shared<const UniqueFd>(std::move(fd)), belowTemp});
    }

    void clear() { held_.clear(); }

private:
    // Well below the usual limit of 1,024 descriptors, for two walks at once.
    static constexpr std::size_t kCapacity = 64;

    std::uint64_t table_ = 0;
    std::deque<Held> held_;  // by increasing number
};

}  // namespace belmarin
