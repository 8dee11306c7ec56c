// The course of Scan and Clean in the main window, without any widget: the
// work on a worker thread, the live count of entries, the one-second pause
// with the results hidden, the report, stopping on close. A front end maps
// display() onto its controls whenever `changed` is called, and swallows
// input to its buttons while running().
#pragma once

#include "cleaner/TempCleaner.h"
#include "components/WorkMonitor.h"
#include "course/CourseClock.h"
#include "course/NumberText.h"
#include "course/WindowDisplay.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace belmarin {

// How the course reaches its front end. Each is called on the front end's
// thread, except `post`, which the worker calls.
struct CourseHooks {
    // Queues a call to run later on the front end's thread (Qt: a queued
    // invokeMethod; Win32: PostMessageW). The call checks that the course is
    // still there, so dropping it is safe too.
    std::function<void(std::function<void()>)> post;
    // display() has changed.
    std::function<void()> changed;
    // A command is about to end: the front end takes in the input that came
    // meanwhile, while running() still drops it. May close the window.
    std::function<void()> ending;
};

class CommandCourse {
public:
    // The results stay hidden this long after the work, with the buttons
    // taking no input, so that even a quick scan reads as one.
    static constexpr std::chrono::milliseconds kResultPause{1000};
    // How often the count of entries is redrawn while a command runs.
    static constexpr std::chrono::milliseconds kProgressInterval{250};

    CommandCourse(OsServices &os, CourseClock &clock, CourseHooks hooks, NumberStyle numbers = {});
    // Stops a running command at its next entry and waits for it.
    ~CommandCourse();
    CommandCourse(const CommandCourse &) = delete;
    CommandCourse &operator=(const CommandCourse &) = delete;

    // Looks for the temporary folder and shows it. False when there is none:
    // the front end says so and ends.
    bool locateTempDir();

    // For the program to give Clean the user's settings and Scan a factory.
    TempCleaner &cleaner() { return cleaner_; }
    // Clean then only shows `reason` (settings that cannot be used), since it
    // would not do what the user wrote; empty lets it run again.
    void refuseClean(std::string reason) { cleanRefusal_ = std::move(reason); }

    // The buttons' commands. Ignored while a command runs or once closed.
    void scan();
    void clean();

    // From the start of Scan or Clean until its report is shown.
    bool running() const { return running_; }
    // The window closes: a running command stops at its next entry and is
    // waited for; nothing of it is shown and no command starts any more.
    void close();
    bool closed() const { return closed_; }

    const WindowDisplay &display() const { return display_; }
    // What View lists: the files of the last Scan, or those a Clean left.
    const TStringList &filesFound() const { return cleaner_.filesFound(); }
    // What View lists: after a Scan the files it found; after a Clean the
    // entries it met and left, each with why (`reasons`, one for each path).
    struct ViewList {
        TStringList paths;
        std::vector<std::string_view> reasons;  // empty after a Scan
    };
    ViewList viewList() const;

private:
    // What View says of an entry kept for `reason`; for one of a folder kept
    // whole, `whole` tells what kept the folder.
    std::string_view reasonShown(const std::string &path, KeepReason reason,
                                 const std::vector<std::pair<std::string_view, std::string_view>> &whole) const;
    using Step = void (CommandCourse::*)();
    void showWaiting(const char *action);
    // Runs `work` on the worker, with the count shown as it grows, then
    // `counted` on the front end's thread.
    void runOnWorker(std::function<void()> work, Step counted);
    void workEnded(Step counted);
    void pauseThen(Step shown);
    void endCommand(Step shown);
    void showProgress();
    void scanCounted();
    void scanShown();
    void cleanCounted();
    void cleanShown();
    void joinWorker();
    void notify();

    TempCleaner cleaner_;
    CourseClock &clock_;
    CourseHooks hooks_;
    NumberStyle numbers_;
    WorkMonitor monitor_;
    WindowDisplay display_;
    ScanReport found_;
    CleanReport removed_;
    // What View says of the folders kept whole: texts made for them, never
    // dropped, as rows shown before may still point at them.
    mutable std::set<std::string, std::less<>> wholeReasons_;
    // The last report shown, or about to be, is a Clean's.
    bool cleaned_ = false;
    std::string waitingText_;
    std::string cleanRefusal_;
    bool progressShown_ = false;
    bool running_ = false;
    bool closed_ = false;
    // Tells the end of the current work from that of work given up; read
    // and written on the front end's thread only.
    std::uint64_t generation_ = 0;
    // False once the course is gone, for calls the front end still holds.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::thread worker_;
};

}  // namespace belmarin
