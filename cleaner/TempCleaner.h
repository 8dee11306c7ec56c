// The scan state and the work behind Scan and Clean, without any widget, so
// that it can be driven and tested on its own. The main window calls it and
// only shows what it reports.
#pragma once

#include "cleaner/KeepPatterns.h"
#include "cleaner/Reports.h"
#include "cleaner/SharedChanges.h"
#include "cleaner/WholeFolders.h"
#include "components/FindFile.h"
#include "platform/OsServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace belmarin {

class TempCleaner {
public:
    explicit TempCleaner(OsServices &os);

    // Asks the services for the temporary folder. False when there is none.
    bool locateTempDir();
    // The folder the finder and the services work in: trailing separators
    // cut to exactly one, so that every path below it is joined with one.
    const std::string &TempDir() const { return TempDir_; }
    // The folder as the environment names it, for showing: with a separator
    // added when it has none, otherwise untouched.
    const std::string &shownTempDir() const { return shownTempDir_; }

    // Walks the tree once: counts the subfolders, files and bytes below the
    // temporary folder and leaves the files in filesFound(). Progress counts
    // each entry once, folders and files alike.
    ScanReport scan();

    // Deletes the files of filesFound(), removes the folders left empty,
    // and counts what is left. Afterwards filesFound() lists the files
    // still there; after a stop, the files scanned (see also
    // CleanRules::countLeftByWalking).
    CleanReport clean();

    // scan() and clean() as one command, for a front end that shows
    // nothing in between: where the services give delete workers, they
    // delete the files of the folders already walked while the walk goes on.
    // The counts are those of the two; after a stop, the files the walk
    // never reached are not among those left. lastScan() gives the scan's.
    CleanReport scanAndClean();

    const ScanReport &lastScan() const { return scan_; }
    // The files the last Scan found, or after a Clean those still there (all
    // those scanned after a stop), in the order the finder met them.
    const TStringList &filesFound() const { return FindFile1.Files(); }

    void setRules(CleanRules rules) { rules_ = std::move(rules); }
    const CleanRules &rules() const { return rules_; }

    // Counts the entries of the commands that follow and lets another thread
    // stop them. Null watches nothing.
    void setMonitor(WorkMonitor *monitor);

private:
    // The finder is the cleaner's own: front ends ask for filesFound(). The
    // cleaner's tests look at its settings and hook its events.
    friend struct TempCleanerInternals;
    TFindFile FindFile1;

    // Lists the files of the whole tree, entering every folder; the folders
    // it found are those of filesFound().Folders(). `countsEntries` false
    // when what it meets was counted before.
    void walkTree(bool countsEntries);
    ScanReport scan(bool countsEntries);
    // The files the finder found, for a clean to delete, and their bytes
    // noted: those of the latest walk, whether a Scan's or a Clean's count.
    std::shared_ptr<const TStringList> takeFilesToClean();
    // The deletes of a clean under the rules; null when the services cannot
    // tell what is in use.
    std::unique_ptr<Deletes> prepareClean();
    ChangeOptions changeOptions() const;
    // The report of a clean that could not judge, and so deleted nothing.
    CleanReport cleanUnjudged();
    // Where the folders to remove come from: a walk of the tree made
    // afresh, or the folders the walk of the files found.
    enum class FolderList { walkedAgain, fromWalk };
    // The rest of a clean through `deletes` once the files of `scanned`,
    // taken from the finder, were deleted: the folders, and the count.
    CleanReport cleanAfterDeletes(Deletes &deletes, FileDeletes files,
                                  const std::shared_ptr<const TStringList> &scanned, FolderList folderList);
    // Once the files went under the usual rules of `deletes`, deletes those
    // kept for their age, oldest first, while more than the size limit is left.
    void meetSizeLimit(Deletes &deletes, CleanReport &report);
    // The counts of the walk that listed FindFile1's files and walked
    // `foldersWalked` folders.
    void countScanned(std::int64_t foldersWalked);
    // The part of `path` below the temporary folder; empty outside it.
    std::string_view pathBelowTempDir(std::string_view path) const;
    // The counting walk that ends a clean; `scanned` files were there
    // to clean, for the count after a stop, and `keptFiles` of them the
    // clean kept, for the count without the passes.
    void countWhatIsLeft(CleanReport &report, std::int64_t scanned, std::int64_t keptFiles);

    OsServices &os_;
    WorkMonitor *monitor_ = nullptr;
    CleanRules rules_;
    KeepPatterns keepPatterns_;  // those of rules_, from the latest clean
    WholeFolders wholeFolders_;  // as the latest clean judged them
    std::int64_t bytesToClean_ = 0;  // of the files the latest clean took from the finder
    std::string TempDir_;
    std::string shownTempDir_;
    ScanReport scan_;
    // The last walk's entries and files, and the folders a clean left: the
    // state as a debugger shows it; nothing reads them.
    std::int64_t EntryCount = 0;
    std::int64_t FileEntryCount = 0;
    std::int64_t DirLeft = 0;
};

}  // namespace belmarin
