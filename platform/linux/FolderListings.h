// The reading side of the Linux services: folders listed for the finder,
// each reached from the folder that holds it where a walk kept that one open.
//
// The order of calls is a matter of speed only. A tree walk asks for a
// folder's subfolders and then at once for its entries: the names read the
// first time serve the second, which looks each entry up afresh, unless the
// folder holds too many to keep. Any other call, or forget(), drops those
// names, and the next call reads the folder again; what the finder sees is
// the same either way.
#pragma once

#include "platform/FolderTable.h"
#include "platform/OsServices.h"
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
    explicit FolderListings(const TempRoot &root) : root_(root) {}

    // As OsServices::enumerateFolder() and enumerateFolderSubfolders().
    FolderListing entriesOf(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                            std::uint32_t mask, const EntrySink &sink);
    FolderListing subfoldersOf(const FolderTable &folders, FolderId folder, const NameSink &sink);

    // Drops the names kept for the next call: the tree is about to change.
    void forget() { lastListing_.reset(); }

private:
    // The entries of one folder as read at one time, and the folder held open
    // to look them up in.
    struct Listing {
        std::uint64_t table = 0;  // the identity of the folder table naming it
        FolderId folder = kNoFolder;
        UniqueFd fd;
        bool belowTemp = false;  // reached below the temporary folder
        bool hasSubfolders = false;  // other than "." and ".."
        std::string entries;         // each name, a NUL, and its DT_ type
        bool whole = true;           // entries holds every name read

        // Calls `visit(name, type)` for every entry; `name` ends with a NUL.
        template <typename Visit>
        void forEach(const Visit &visit) const;
    };

    // Opens a folder of a walk for reading, from the folder that holds it
    // when that one is held open, else by its full path.
    UniqueFd open(const FolderTable &folders, FolderId folder, bool &belowTemp);
    // Whether a folder of a walk belongs to a user other than the running one.
    bool ownedByOther(const FolderTable &folders, FolderId folder);
    // Reads a folder, calling `visit(listing, name, type)` for each entry as
    // it comes and keeping the names while they take at most `mostKept` bytes;
    // `outcome` tells how it went.
    template <typename Visit>
    std::optional<Listing> read(const FolderTable &folders, FolderId folder, std::size_t mostKept,
                                FolderListing &outcome, const Visit &visit);
    // Done with a listing: its folder stays open when its subfolders come next.
    void finish(std::optional<Listing> listing);
    // Looks an entry up and sends it when the wildcard and the mask let it through.
    void sendEntry(const Listing &listing, std::string_view name, unsigned char type, std::string_view wildcard,
                   std::uint32_t mask, const EntrySink &sink) const;

    const TempRoot &root_;
    FolderReader reader_;
    // Folders of the current walk held open to reach their subfolders.
    OpenFolders held_;
    // The names read by the latest call, for the one that may follow.
    std::optional<Listing> lastListing_;
};

}  // namespace belmarin
