// What Scan and Clean report, and what the user asks of a clean: plain
// values for the front ends, which need neither the finder nor the services
// to show them.
#pragma once

#include "cleaner/SizeLimit.h"
#include "components/StringList.h"
#include "platform/KeepReason.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace belmarin {

// An entry a clean left in place, and why: an item of the list of a walk
// that found it, shared by the entries kept from it, so that keeping an
// entry costs neither its name nor its folder's path again. Its path is
// built when asked for.
struct KeptEntry {
    std::shared_ptr<const TStringList> foundIn;
    std::size_t index = 0;  // in foundIn
    KeepReason reason = KeepReason::none;

    std::string path() const { return foundIn->Get(index); }
};

// A folder directly below the temporary folder that a Whole pattern names,
// kept whole because something in it had to stay (WholeFolders.h).
struct KeptWholeFolder {
    std::string folder;    // its path, ending with the separator
    std::string blocking;  // the first entry met that had to stay: a file, a folder, or the folder itself
    // Why that entry stays; none for a folder that would still hold
    // something, such as an entry made since the folder was listed.
    KeepReason reason = KeepReason::none;
};

struct ScanReport {
    std::int64_t TotalDir = 0;    // subfolders below the temporary folder
    std::int64_t TotalFile = 0;   // files found
    std::int64_t TotalSpace = 0;  // bytes those files occupy
    // Folders found but not readable, so neither counted nor cleaned; each
    // ends with the separator.
    std::vector<std::string> unreadable;
    // As `unreadable`, the folders of other users, which the running user was
    // never meant to read: not worth a warning on every run.
    std::vector<std::string> othersUnreadable;
};

// What a clean did to bring the temporary folder within its size limit,
// after the usual rules.
struct SizeBudgetReport {
    // The limit in bytes; none when it is a share of a file system whose
    // size could not be told, and then nothing went for it.
    std::optional<std::int64_t> limit;
    std::chrono::seconds floor{0};  // no file younger than this went for it
    std::int64_t filesRemoved = 0;    // also counted in CleanReport::filesRemoved
    std::int64_t bytesRecovered = 0;  // also counted in CleanReport::bytesRecovered
    // Bytes of the files the clean found, less those it freed: what Scan
    // would count now, save for files made or grown meanwhile.
    std::int64_t bytesLeft = 0;
    // Files kept as younger than the floor, which the limit could not take.
    std::int64_t youngerThanFloor = 0;
    // Whether files were in use could not be told again, so none went for it.
    bool useUnknown = false;
    // With CleanRules::listDeleted: the files deleted for the limit, oldest
    // first; also in CleanReport::deleted.
    std::vector<std::string> deleted;

    bool met() const { return limit && bytesLeft <= *limit; }
};

struct CleanReport {
    std::int64_t dirsRemoved = 0;     // folders this clean removed
    std::int64_t filesRemoved = 0;    // scanned files this clean deleted
    std::int64_t bytesRecovered = 0;  // bytes those deletes freed
    std::int64_t filesLeft = 0;       // files still below the temporary folder
    std::vector<KeptEntry> kept;      // entries left for a reason, in the order met
    // The folders kept whole, named by their names; their entries are in
    // `kept` too, with KeepReason::wholeFolder.
    std::vector<KeptWholeFolder> keptWhole;
    // With CleanRules::listDeleted: the files deleted, or in a dry run those
    // that would have been, in the order met.
    std::vector<std::string> deleted;
    // Whether files were in use could not be told, so nothing was deleted.
    bool useUnknown = false;
    // The clean was stopped through the monitor before it was done;
    // filesLeft then counts the files scanned that were not deleted.
    bool stopped = false;
    // Set when the rules hold a size limit.
    std::optional<SizeBudgetReport> budget;
};

// Under a size limit, no file younger than this goes unless the user says otherwise.
inline constexpr std::chrono::seconds kDefaultMaxSizeMinimumAge{3600};

// What the user asks of every clean.
struct CleanRules {
    // Files changed or read more recently than this are kept.
    std::chrono::seconds minimumAge{0};
    // Every check is made and reported, but nothing is deleted.
    bool dryRun = false;
    // Patterns on the path below the temporary folder (KeepPatterns.h):
    // matching files, and folders with all they hold, are kept.
    std::vector<std::string> keep;
    // Fills CleanReport::deleted.
    bool listDeleted = false;
    // Counts the files left by walking the tree once more after the clean,
    // as the window shows them: files made meanwhile count too, and
    // filesFound() then lists them all. Without it the files left are those
    // the clean kept (in a dry run, all it found), and filesFound() is empty.
    bool countLeftByWalking = true;
    // When what is left is larger than this, files kept only for their age
    // go too, oldest first, until it fits, but none younger than
    // maxSizeMinimumAge.
    SizeLimit maxSize{};
    std::chrono::seconds maxSizeMinimumAge{kDefaultMaxSizeMinimumAge};
    // Patterns on the names of the folders directly below the temporary
    // folder (WholeFolders.h): a matching folder goes entirely or not at all.
    std::vector<std::string> whole{};
};

}  // namespace belmarin
