// The operating-system services the program uses, behind one small interface
// so that the finder and the cleaner can run against a test double.
#pragma once

#include "platform/FolderTable.h"
#include "platform/KeepReason.h"
#include "platform/PathSeparator.h"
#include "platform/TempFolderRefusal.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace belmarin {

// Bits of an entry's attribute word. Folders and files are told apart by
// these values, and a selection mask is a sum of them.
enum FileAttribute : std::uint32_t {
    faReadOnly = 1,    // the owner may not write it
    faHidden = 2,      // its name starts with "."
    faSystem = 4,      // a socket, a FIFO or a device node
    faVolumeId = 8,    // never set on this platform; kept for the mask rule
    faDirectory = 16,  // a real directory, never a link to one
    faArchive = 32,    // a regular file
    faNormal = 128,    // nothing else applies (a symbolic link, for one)
};

// Mask value that lets every entry through.
inline constexpr std::uint32_t kAllAttributes = 63;

// The enumeration's filter, on every system: hidden, system, volume and
// directory entries need their bit in `mask`; the other bits never keep an
// entry out.
constexpr bool maskLetsThrough(std::uint32_t attributes, std::uint32_t mask)
{
    constexpr std::uint32_t excluding = faHidden | faSystem | faVolumeId | faDirectory;
    return (attributes & excluding & ~mask) == 0;
}

// `path` split at its last separator into the folder, which keeps the
// separator, and the name in it; trailing separators are dropped first. A
// path without a separator is a name with an empty folder.
std::pair<std::string_view, std::string_view> folderAndName(std::string_view path);

struct DirEntry {
    std::string_view name;  // the entry's own name, no path; valid during the callback only
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;  // bytes of a file; 0 for a folder
};

using EntrySink = std::function<void(const DirEntry &)>;
using NameSink = std::function<void(std::string_view name)>;

// How listing one folder went.
enum class FolderListing : std::uint8_t {
    read,  // listed, or missing and so empty
    // There, but the running user may not read it: its entries are unknown,
    // not absent.
    unreadable,
    // As unreadable, and it belongs to another user, who never meant the
    // running user to read it.
    othersUnreadable,
};

// What Deleter::deleteFileIn() or removeFolder() did with one entry: the
// bytes it freed, or why the entry stays.
struct Removal {
    // Set when the entry went, or in a dry run would go: the bytes that freed
    // (none while another link keeps a file's data; 0 for a folder).
    std::optional<std::uint64_t> freed;
    // Why the entry stays; KeepReason::none when it went, was not there any
    // more, or is a folder that still holds entries.
    KeepReason kept = KeepReason::none;

    static Removal went(std::uint64_t bytes) { return {bytes, KeepReason::none}; }
    static Removal keptFor(KeepReason reason) { return {std::nullopt, reason}; }
    // Nothing done and nothing to report.
    static Removal leftAlone() { return {}; }

    // True when the entry went.
    explicit operator bool() const { return freed.has_value(); }
    bool operator==(const Removal &) const = default;
};

// For test messages: "freed 3" or "kept: in use".
std::ostream &operator<<(std::ostream &out, const Removal &removal);

// What a clean asks of its deletes.
struct DeleteRules {
    // A file changed or read more recently than this is kept as too young.
    std::chrono::seconds minimumAge{0};
    // Every check is made, but nothing is deleted or changed.
    bool dryRun = false;
};

// Deletes files and removes folders below the temporary folder, each judged
// just before it is made by the rules and the picture of what is in use of
// the clean it belongs to. One object is used by one thread at a time.
class Deleter {
public:
    virtual ~Deleter() = default;

    // Deletes the file `name` of `folder` (a path, with or without the
    // separator at its end) below the temporary folder, and tells how many
    // bytes it freed: a file is named as a listing names it, so that a clean
    // never joins and splits paths again. Keeps, with its reason, a file that
    // must stay; keeps with no reason a folder and any path outside the
    // temporary folder. A read-only file is deleted as it is, on either
    // system.
    virtual Removal deleteFileIn(std::string_view folder, std::string_view name) = 0;
    // The same for a file named by its full path.
    Removal deleteFile(std::string_view path);

    // Removes a folder below the temporary folder when it is empty, giving 0
    // bytes freed. A file or a folder that is not empty is left alone with
    // no reason; a folder that must stay is kept with its reason.
    virtual Removal removeFolder(std::string_view path) = 0;
};

// The deletes of one clean, each judged against the latest picture of what
// is in use. OsServices::prepareDeletes() gives them only once it could take
// a picture: no delete is made without one. They, and the deleters they
// give, must not outlive the services that made them.
class Deletes : public Deleter {
public:
    // A deleter for another thread, to delete files and remove folders while
    // this object changes others: it judges by the same picture and rules,
    // and notes the folders it changes where removeFolder() finds them, so
    // that the changes of both are judged as one object's would be. Null
    // (the default) when the services have none to give.
    virtual std::unique_ptr<Deleter> worker() { return nullptr; }

    // Deletes that carry on this clean under `rules`, with a fresh picture:
    // what the clean changed, and in a dry run what would have gone, stays
    // noted for both objects, so that its folders are judged as before. This
    // object stays as it was, under its own rules. Null when no picture can
    // be taken.
    virtual std::unique_ptr<Deletes> continuedUnder(const DeleteRules &rules) = 0;
};

class OsServices {
public:
    virtual ~OsServices() = default;

    // Calls `sink` for every entry of the folder `folder` of `folders` whose
    // name matches `wildcard` and that `mask` lets through, in the file
    // system's order, "." and ".." left out. An entry is skipped when it has
    // hidden, system, volume or directory set and the mask does not hold that
    // bit. A folder that is missing yields nothing. A walk that numbers
    // folders as it finds them and lists them in that order, as a
    // breadth-first walk does, lets the services reach each folder from the
    // one that holds it, kept open since it was listed, instead of by its
    // full path from the top. `sink` may add folders to `folders`.
    virtual FolderListing enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                          std::uint32_t mask, const EntrySink &sink) = 0;

    // Calls `sink` with the name of every entry of that folder that carries
    // the directory bit, "." and ".." left out: as enumerateFolder(folders,
    // folder, "*", 63) filtered on faDirectory, but it need not look up sizes.
    virtual FolderListing enumerateFolderSubfolders(const FolderTable &folders, FolderId folder,
                                                    const NameSink &sink) = 0;

    // Takes a fresh picture of which files are in use (held open, mapped,
    // locked, or a socket with a server behind it) and gives the deletes of
    // a clean under `rules`: each judges by the latest picture, taken again
    // when it is too old to trust. Null when no picture can be taken: then
    // nothing is deleted.
    virtual std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &rules = {}) = 0;

    // When the file `path` below the temporary folder was last used
    // (changed, its status changed, or read), as Deleter::deleteFile() tells
    // its age. Nothing when it cannot be told; by default nothing, and a
    // clean then takes no file for its size limit.
    virtual std::optional<std::chrono::system_clock::time_point> lastUse(std::string_view path)
    {
        static_cast<void>(path);
        return std::nullopt;
    }

    // The size in bytes of the file system that holds the temporary folder.
    // Nothing when it cannot be told, the default.
    virtual std::optional<std::uint64_t> fileSystemSize() { return std::nullopt; }

    // The temporary folder as configured, with or without a trailing
    // separator, or an empty string when there is none usable.
    virtual std::string tempPath() = 0;

    // Why tempPath() is empty; TempFolderRefusal::none when it is not. By
    // default the services give no more detail than "unusable".
    virtual TempFolderRefusal tempFolderRefusal();

    // Blocks the calling thread.
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace belmarin
