// The reading side of the Linux services: folders listed for the finder,
// each reached from the folder that holds it where a walk kept that one open.
//
// The order of calls is a matter of speed only. A tree walk asks for a
// folder's subfolders and then at once for its entries: the names read the
// first time serve the second, which looks each entry up, unless the folder
// holds too many to keep. Any other call, or forget(), drops those names,
// and the next call reads the folder again; what the finder sees is the same
// either way. Once a walk has asked for entries, the folders it comes to
// next are read, and their entries looked up, on a second thread ahead of it
// (FolderLookAhead.h); a walk during which the tree changes reads no further
// ahead.
#pragma once

#include "platform/FolderTable.h"
#include "platform/OsServices.h"
#include "platform/linux/FolderLookAhead.h"
#include "platform/linux/FolderRead.h"
#include "platform/linux/FolderReader.h"
#include "platform/linux/OpenFolders.h"
#include "platform/linux/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace belmarin {

class TempRoot;

class FolderListings {
public:
    explicit FolderListings(const TempRoot &root);
    ~FolderListings();

    // As OsServices::enumerateFolder() and enumerateFolderSubfolders().
    FolderListing entriesOf(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                            std::uint32_t mask, const EntrySink &sink);
    FolderListing subfoldersOf(const FolderTable &folders, FolderId folder, const NameSink &sink);

    // Drops the names kept for the next call and what was read ahead: the
    // tree is about to change. The walk under way reads no further ahead.
    void forget();

private:
    // How to reach a folder of a walk: from the folder that holds it when
    // that one is held open (letting go of lower-numbered ones when `current`),
    // else by its full path.
    FolderToRead toRead(const FolderTable &folders, FolderId folder, bool current);
    // Reads a folder with `reader`, calling `visit(listing, name, type)` for
    // each entry as it comes and keeping the names while they take at most
    // `mostKept` bytes. Uses nothing of this object but the temporary folder,
    // so that the helper reading ahead may call it too.
    template <typename Visit>
    FolderRead read(FolderReader &reader, const FolderToRead &folder, std::size_t mostKept,
                    const Visit &visit) const;
    // Reads a folder on the helper thread: its names, each type known, and
    // each entry looked up for the walk's wildcard and mask.
    FolderRead readAhead(FolderReader &reader, const FolderToRead &folder) const;
    // Queues the folders after `current` that the helper may read.
    void queueAhead(const FolderTable &folders, FolderId current);
    // Done with a listing: its folder stays open when its subfolders come next.
    void finish(std::optional<FolderRead> listing);
    // Looks an entry up as the wildcard and the mask take it: nothing when
    // they keep it out or it vanished.
    std::optional<LookedUp> lookUp(const FolderRead &listing, std::string_view name, unsigned char type,
                                   std::string_view wildcard, std::uint32_t mask) const;

    const TempRoot &root_;
    FolderReader reader_;
    // Folders of the current walk held open to reach their subfolders.
    OpenFolders held_;
    // The names read by the latest call, for the one that may follow.
    std::optional<FolderRead> lastListing_;
    // The walk under way, once it asked for entries: what it lists, for the
    // folders read ahead.
    struct Walk {
        std::uint64_t table = 0;
        std::string wildcard;
        std::uint32_t mask = 0;
    } walk_;
    // A walk during which the tree changed: it reads no further ahead.
    std::uint64_t changedTable_ = 0;
    FolderLookAhead lookAhead_;
};

}  // namespace belmarin
