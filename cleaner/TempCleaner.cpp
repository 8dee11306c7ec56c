#include "cleaner/TempCleaner.h"

#include "cleaner/SizeBudget.h"
#include "platform/FolderPrefix.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>

namespace belmarin {

namespace {

// Enough files for a worker to get on with, few enough for it to start soon.
constexpr std::size_t kFilesHandedOverAtOnce = 256;

// The folders below the top of `walked`, in the order found, as a list of
// entries: breadth-first, as a listing of the tree gives them.
TStringList foldersBelowTop(const FolderTable &walked)
{
    TStringList folders;
    if (walked.size() == 0)
        return folders;
    std::vector<FolderId> asListed(walked.size());
    asListed[0] = folders.AddFolder(walked.pathOf(0));
    // A folder is numbered after the one that holds it.
    for (FolderId folder = 1; folder < walked.size(); ++folder) {
        const FolderId parent = asListed[walked.parentOf(folder)];
        folders.AddIn(parent, walked.nameOf(folder));
        asListed[folder] = folders.AddSubfolder(parent, walked.nameOf(folder));
    }
    return folders;
}

}  // namespace

TempCleaner::TempCleaner(OsServices &os) : FindFile1(os), os_(os) {}

bool TempCleaner::locateTempDir()
{
    shownTempDir_ = os_.tempPath();
    TempDir_ = shownTempDir_;
    if (shownTempDir_.empty())
        return false;
    if (shownTempDir_.back() != kPathSeparator)
        shownTempDir_ += kPathSeparator;
    // "dir//" would make "dir//sub", whose empty name the services refuse.
    // Inner parts stay as given: the services know the folder by that text.
    while (!TempDir_.empty() && TempDir_.back() == kPathSeparator)
        TempDir_.pop_back();
    TempDir_ += kPathSeparator;
    return true;
}

void TempCleaner::setMonitor(WorkMonitor *monitor)
{
    monitor_ = monitor;
    FindFile1.SetMonitor(monitor);
}

void TempCleaner::walkTree(bool countsEntries)
{
    setToListTree(FindFile1, TempDir_);
    if (countsEntries)
        FindFile1.Execute();
    else
        FindFile1.ExecuteUncounted();
}

ScanReport TempCleaner::scan() { return scan(true); }

ScanReport TempCleaner::scan(bool countsEntries)
{
    scan_ = {};
    DirLeft = 0;
    // One walk lists the files and enters every folder: the folders are
    // counted as those it walked below the temporary folder, which stays
    // right when files come and go meanwhile.
    walkTree(countsEntries);
    scan_.unreadable = FindFile1.UnreadableFolders();
    scan_.othersUnreadable = FindFile1.OthersUnreadableFolders();
    countScanned(FindFile1.FoldersWalked());
    EntryCount = FileEntryCount + scan_.TotalDir;
    return scan_;
}

void TempCleaner::countScanned(std::int64_t foldersWalked)
{
    FileEntryCount = static_cast<std::int64_t>(FindFile1.Files().Count());
    scan_.TotalDir = foldersWalked > 0 ? foldersWalked - 1 : 0;  // the root is walked too
    scan_.TotalFile = FindFile1.FileCount();
    scan_.TotalSpace = FindFile1.TotalSize();
}

std::shared_ptr<const TStringList> TempCleaner::takeFilesToClean()
{
    bytesToClean_ = FindFile1.TotalSize();
    return std::make_shared<const TStringList>(FindFile1.TakeFiles());
}

std::unique_ptr<Deletes> TempCleaner::prepareClean()
{
    DeleteRules deleteRules;
    deleteRules.minimumAge = rules_.minimumAge;
    deleteRules.dryRun = rules_.dryRun;
    keepPatterns_ = KeepPatterns(rules_.keep);
    // Judged before any of their entries is handed to the deletes.
    if (!wholeFolders_.judge(os_, TempDir_, rules_, changeOptions().keptByRule, monitor_))
        return nullptr;
    return os_.prepareDeletes(deleteRules);
}

ChangeOptions TempCleaner::changeOptions() const
{
    const auto keptByRule = [this](std::string_view path) {
        return !keepPatterns_.empty() && keepPatterns_.keeps(pathBelowTempDir(path));
    };
    // Asked of every file: none unless a folder is kept whole.
    std::function<bool(std::string_view)> keptWhole;
    if (!wholeFolders_.kept().empty())
        keptWhole = [this](std::string_view path) { return wholeFolders_.keeps(pathBelowTempDir(path)); };
    return {keptByRule, monitor_, rules_.listDeleted, keptWhole};
}

// Without a picture of what is in use, any delete could break a running
// program: delete nothing, remove nothing, and say so.
CleanReport TempCleaner::cleanUnjudged()
{
    CleanReport report;
    report.useUnknown = true;
    const auto scanned = static_cast<std::int64_t>(FindFile1.Files().Count());
    countWhatIsLeft(report, scanned, scanned);
    return report;
}

CleanReport TempCleaner::clean()
{
    const std::unique_ptr<Deletes> deletes = prepareClean();
    if (!deletes)
        return cleanUnjudged();
    // The entries kept are items of the scanned list, which they share.
    const auto scanned = takeFilesToClean();
    return cleanAfterDeletes(*deletes, deleteFiles(scanned, *deletes, changeOptions()), scanned,
                             FolderList::walkedAgain);
}

CleanReport TempCleaner::scanAndClean()
{
    const std::unique_ptr<Deletes> judged = prepareClean();
    if (!judged) {
        scan();
        return cleanUnjudged();
    }
    std::optional<DeletesAsFound> deletes;
    // A handler set before would lose its event.
    if (!FindFile1.BeforeEachFolder)
        deletes.emplace(*judged, changeOptions());
    // The walk finds every folder: none is listed again.
    if (!deletes || !deletes->started()) {
        scan();
        const auto scanned = takeFilesToClean();
        return cleanAfterDeletes(*judged, deleteFiles(scanned, *judged, changeOptions()), scanned,
                                 FolderList::fromWalk);
    }
    // Before it lists a folder, the finder has listed every file of the
    // folders before it. The list itself is the finder's alone: what is
    // handed over is each folder's path and the names, which stay where they
    // are while the list grows.
    std::size_t handedOver = 0;
    const auto handOver = [&](std::size_t atLeast) {
        const TStringList &found = FindFile1.Files();
        if (found.Count() - handedOver < atLeast)
            return;
        deletes->hand(found, handedOver);
        handedOver = found.Count();
    };
    {
        FindFile1.BeforeEachFolder = [&](TFindFile &) { handOver(kFilesHandedOverAtOnce); };
        // The handler lives no longer than what it refers to.
        const struct Unhook {
            TFindFile &finder;
            ~Unhook() { finder.BeforeEachFolder = nullptr; }
        } unhook{FindFile1};
        // Each file is counted once, when it is judged.
        scan(false);
    }
    handOver(1);
    const bool walkStopped = FindFile1.Stopped();
    // Its names stay where they are, where the deletes still read them.
    const auto scanned = takeFilesToClean();
    FileDeletes files = deletes->finish(scanned);
    files.stopped = files.stopped || walkStopped;
    return cleanAfterDeletes(*judged, std::move(files), scanned, FolderList::fromWalk);
}

CleanReport TempCleaner::cleanAfterDeletes(Deletes &deletes, FileDeletes files,
                                           const std::shared_ptr<const TStringList> &scannedList, FolderList folderList)
{
    CleanReport report;
    const auto scanned = static_cast<std::int64_t>(scannedList->Count());
    report.filesRemoved = files.removed;
    report.bytesRecovered = files.bytes;
    report.deleted = std::move(files.deleted);
    report.stopped = files.stopped;
    report.kept = std::move(files.kept);
    report.keptWhole = wholeFolders_.kept();
    if (!report.stopped && rules_.maxSize.kind != SizeLimit::Kind::none)
        meetSizeLimit(deletes, report);
    const auto keptFiles = static_cast<std::int64_t>(report.kept.size());

    // Breadth-first order puts every folder before what lies inside it, so
    // walking the list backwards removes the deepest folders first and nested
    // empty folders all go in this one pass.
    if (!report.stopped) {
        // The deletes above were counted; walking again counts nothing.
        if (folderList == FolderList::walkedAgain)
            walkTree(false);
        const TStringList &walked = folderList == FolderList::walkedAgain ? FindFile1.Files() : *scannedList;
        FolderRemovals folders = removeEmptyFolders(
            std::make_shared<const TStringList>(foldersBelowTop(walked.Folders())), deletes, changeOptions());
        report.dirsRemoved = folders.removed;
        std::move(folders.kept.begin(), folders.kept.end(), std::back_inserter(report.kept));
        report.stopped = folders.stopped;
    }
    countWhatIsLeft(report, scanned, keptFiles);
    // After a stop, the files left to show are those scanned.
    if (report.stopped)
        FindFile1.SetFiles(*scannedList);
    return report;
}

void TempCleaner::meetSizeLimit(Deletes &deletes, CleanReport &report)
{
    // The files found, as Scan counts them, less what the clean freed.
    const std::int64_t left = std::max<std::int64_t>(bytesToClean_ - report.bytesRecovered, 0);
    SizeLimitDeletes budget = belmarin::meetSizeLimit(os_, deletes, rules_, changeOptions(), left, report.kept);
    report.filesRemoved += budget.report.filesRemoved;
    report.bytesRecovered += std::min(budget.report.bytesRecovered, INT64_MAX - report.bytesRecovered);
    report.deleted.insert(report.deleted.end(), budget.report.deleted.begin(), budget.report.deleted.end());
    report.stopped = budget.stopped;
    report.budget = std::move(budget.report);
}

std::string_view TempCleaner::pathBelowTempDir(std::string_view path) const
{
    return partBelow(TempDir_, path).value_or(std::string_view());
}

void TempCleaner::countWhatIsLeft(CleanReport &report, std::int64_t scanned, std::int64_t keptFiles)
{
    // After a stop the walk would end at once and count nearly nothing; what
    // the clean did tells what is left without walking the tree again.
    const std::int64_t notDeleted = rules_.dryRun ? scanned : scanned - report.filesRemoved;
    if (report.stopped) {
        report.filesLeft = notDeleted;
        return;
    }
    if (!rules_.countLeftByWalking) {
        // Files the clean met and found gone, or no longer files, are not left.
        report.filesLeft = rules_.dryRun ? scanned : keptFiles;
        FindFile1.SetFiles(TStringList());
        return;
    }
    walkTree(false);
    FileEntryCount = static_cast<std::int64_t>(FindFile1.Files().Count());
    DirLeft = FindFile1.FoldersWalked() > 0 ? FindFile1.FoldersWalked() - 1 : 0;
    EntryCount = FileEntryCount + DirLeft;
    report.filesLeft = FindFile1.FileCount();
    if (FindFile1.Stopped()) {
        report.stopped = true;
        report.filesLeft = notDeleted;
    }
}

}  // namespace belmarin
