/*
 * Runs Scan and Clean as a fixed chain of steps. scan or clean shows the waiting text and hands
 * the cleaner's work to runOnWorker. The worker posts workEnded back to the front end's thread,
 * which runs the counted step. pauseThen waits kResultPause, and endCommand then clears running_
 * and runs the shown step. Meanwhile a ticking clock reads monitor_, which the cleaner fills, to
 * redraw the count. close and the destructor set the stop flag, bump generation_ and join the
 * worker, so a posted end does nothing.
 */
#include "course/CommandCourse.h"

#include "course/CommandTexts.h"
#include "course/KeptReasonTexts.h"

#include "platform/FolderPrefix.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace belmarin {

CommandCourse::CommandCourse(OsServices &os, CourseClock &clock, CourseHooks hooks, NumberStyle numbers)
    : cleaner_(os), clock_(clock), hooks_(std::move(hooks)), numbers_(std::move(numbers))
{
    // The cleaner counts into monitor_ and checks its stop flag, which showProgress and close
    // depend on.
    cleaner_.setMonitor(&monitor_);
}

CommandCourse::~CommandCourse()
{
    close();
    *alive_ = false;
}

bool CommandCourse::locateTempDir()
{
    if (!cleaner_.locateTempDir())
        return false;
    display_.LabelTempDir = cleaner_.shownTempDir();
    notify();
    return true;
}

void CommandCourse::scan()
{
    if (running_ || closed_)
        return;
    showWaiting(text::scanWaiting);
    display_.BitBtnCleanEnabled = false;
    display_.BitBtnViewEnabled = false;
    display_.LabelComment = text::folderEmpty;
    cleaned_ = false;
    notify();
    runOnWorker([this] { found_ = cleaner_.scan(); }, &CommandCourse::scanCounted);
}

void CommandCourse::scanCounted()
{
    display_.LabelTotalDir = std::to_string(found_.TotalDir);
    display_.LabelTotalFile = std::to_string(found_.TotalFile);
    display_.LabelTotalSpace = sizeText(found_.TotalSpace, numbers_);
    notify();
    pauseThen(&CommandCourse::scanShown);
}

void CommandCourse::scanShown()
{
    display_.LabelAction = text::scanDone;
    display_.LabelDirText = text::scanDirs;
    display_.LabelFileText = text::scanFiles;
    display_.LabelSpaceText = text::scanSpace;
    display_.PanelReportShown = true;
    // Folders or files found both enable Clean; only files enable View and the advice.
    if (found_.TotalDir > 0)
        display_.BitBtnCleanEnabled = true;
    if (found_.TotalFile > 0) {
        display_.BitBtnCleanEnabled = true;
        display_.BitBtnViewEnabled = true;
        display_.LabelComment = text::cleanAdvised;
    }
    // What such a folder holds is neither counted nor cleaned: that matters more.
    if (!found_.unreadable.empty())
        display_.LabelComment = text::foldersUnreadable;
}

void CommandCourse::clean()
{
    if (running_ || closed_)
        return;
    // A refusal set by the program returns before any work is started.
    if (!cleanRefusal_.empty()) {
        display_.LabelComment = cleanRefusal_;
        notify();
        return;
    }
    showWaiting(text::cleanWaiting);
    notify();
    runOnWorker([this] { removed_ = cleaner_.clean(); }, &CommandCourse::cleanCounted);
}

void CommandCourse::cleanCounted()
{
    cleaned_ = true;
    display_.LabelComment = text::cleanComment(removed_);
    notify();
    pauseThen(&CommandCourse::cleanShown);
}

void CommandCourse::cleanShown()
{
    display_.LabelTotalDir = std::to_string(removed_.dirsRemoved);
    display_.LabelAction = text::cleanDone;
    display_.LabelDirText = text::cleanDirs;
    display_.LabelFileText = text::cleanFiles;
    display_.LabelSpaceText = text::cleanSpace;
    display_.LabelTotalFile = std::to_string(removed_.filesRemoved);
    display_.LabelTotalSpace = sizeText(removed_.bytesRecovered, numbers_);
    display_.PanelReportShown = true;
    display_.BitBtnCleanEnabled = false;
}

// Matches each file found after the Clean against the kept entries by full path. A match takes its
// reason and is erased from `why`. A file with no match is marked as having appeared during the
// clean. Kept entries still left in `why` afterwards are then appended with their reasons.
CommandCourse::ViewList CommandCourse::viewList() const
{
    // After a stop the cleaner shows what was scanned: most of it was not met.
    if (!cleaned_ || removed_.stopped)
        return {filesFound(), {}};
    // The files found after the Clean, each with why it was kept; then the
    // folders it kept, which that walk does not list.
    // Each folder kept whole, and what View says of the entries it holds.
    std::vector<std::pair<std::string_view, std::string_view>> whole;
    for (const KeptWholeFolder &folder : removed_.keptWhole) {
        const std::string_view blocking =
            partBelow(cleaner_.TempDir(), folder.blocking).value_or(std::string_view(folder.blocking));
        // wholeReasons_ owns each text, so the views in `whole` and in the returned reasons stay
        // valid. For a duplicate text, insert returns the one already stored.
        whole.emplace_back(folder.folder, *wholeReasons_.insert(text::keptWholeReason(blocking, folder.reason)).first);
    }
    std::unordered_map<std::string, KeepReason> why;
    why.reserve(removed_.kept.size());
    for (const KeptEntry &entry : removed_.kept)
        why.emplace(entry.path(), entry.reason);
    ViewList left;
    for (const std::string_view path : filesFound()) {
        left.paths.Add(path);
        const auto found = why.find(std::string(path));
        if (found == why.end()) {
            left.reasons.push_back(text::appearedDuringClean);
            continue;
        }
        left.reasons.push_back(reasonShown(found->first, found->second, whole));
        why.erase(found);
    }
    for (const KeptEntry &entry : removed_.kept) {
        std::string path = entry.path();
        // Zero means the path was already listed above or is a duplicate, so each path appears
        // once.
        if (why.erase(path) == 0)
            continue;
        left.paths.Add(path);
        left.reasons.push_back(reasonShown(path, entry.reason, whole));
    }
    return left;
}

std::string_view CommandCourse::reasonShown(const std::string &path, KeepReason reason,
                                            const std::vector<std::pair<std::string_view, std::string_view>> &whole) const
{
    // For a wholeFolder entry, the first kept-whole folder containing the path supplies the text;
    // otherwise the general reason is shown.
    if (reason == KeepReason::wholeFolder)
        for (const auto &[folder, text] : whole)
            if (partBelow(folder, path))
                return text;
    return text::keptReason(reason);
}

void CommandCourse::showWaiting(const char *action)
{
    display_.PanelReportShown = false;
    waitingText_ = action;
    display_.LabelAction = action;
}

void CommandCourse::runOnWorker(std::function<void()> work, Step counted)
{
    running_ = true;
    // Resetting here keeps the first tick from showing the previous command's count.
    monitor_.entries = 0;
    monitor_.stop = false;
    progressShown_ = false;
    clock_.startTicking(kProgressInterval, [this] { showProgress(); });
    // An earlier worker is joined before worker_ is reassigned, since assigning to a joinable
    // std::thread calls std::terminate.
    joinWorker();
    // Each command gets a new number; workEnded runs only if no later command or close has bumped
    // it.
    const std::uint64_t generation = ++generation_;
    worker_ = std::thread([this, work = std::move(work), counted, generation, alive = alive_] {
        work();
        // The course may be gone by the time the call comes; `alive` and the
        // generation are read on the front end's thread only.
        hooks_.post([this, counted, generation, alive] {
            if (*alive && generation == generation_)
                workEnded(counted);
        });
    });
}

void CommandCourse::workEnded(Step counted)
{
    joinWorker();
    clock_.stopTicking();
    if (progressShown_)
        showProgress();  // the final count, not one from a moment ago
    (this->*counted)();
}

void CommandCourse::pauseThen(Step shown)
{
    clock_.waitThen(kResultPause, [this, shown] { endCommand(shown); });
}

void CommandCourse::endCommand(Step shown)
{
    if (hooks_.ending)
        hooks_.ending();
    // The ending hook may have closed the window; in that case the report is not shown.
    if (closed_)
        return;
    running_ = false;
    (this->*shown)();
    notify();
}

void CommandCourse::showProgress()
{
    progressShown_ = true;
    display_.LabelAction =
        waitingText_ + ' ' + groupedNumber(static_cast<std::int64_t>(monitor_.entries.load()), numbers_);
    notify();
}

void CommandCourse::close()
{
    closed_ = true;
    monitor_.stop = true;
    clock_.stopTicking();
    clock_.cancelWait();
    ++generation_;  // a call the worker has posted shows nothing
    joinWorker();
    running_ = false;
}

void CommandCourse::joinWorker()
{
    if (worker_.joinable())
        worker_.join();
}

void CommandCourse::notify()
{
    if (hooks_.changed)
        hooks_.changed();
}

}  // namespace belmarin
