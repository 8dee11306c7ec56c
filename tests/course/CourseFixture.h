// What the course's tests share: a clock moved by hand, a front end whose
// thread is the test's own, and real services on a private temporary folder
// that can hold the worker at a chosen entry.
#pragma once

#include "course/CommandCourse.h"
#include "platform/linux/LinuxOsServices.h"
#include "tests/support/HookedDeletes.h"
#include "tests/support/PastHiddenUseGrace.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace belmarin::test {

// Time passes only through advance(). Records each wait the course asks for.
class ManualClock : public CourseClock {
public:
    void startTicking(std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        interval_ = interval;
        tick_ = std::move(tick);
        nextTick_ = now_ + interval;
    }
    void stopTicking() override
    {
        tick_ = nullptr;
        if (onStop)
            onStop();
    }
    void waitThen(std::chrono::milliseconds delay, std::function<void()> then) override
    {
        waits.push_back(delay);
        then_ = std::move(then);
        waitEnds_ = now_ + delay;
    }
    void cancelWait() override { then_ = nullptr; }

    // Moves time on, making the ticks and the end of the wait that fall due.
    void advance(std::chrono::milliseconds by)
    {
        const auto until = now_ + by;
        while (true) {
            const bool tickDue = tick_ && nextTick_ <= until;
            const bool waitDue = then_ && waitEnds_ <= until;
            if (!tickDue && !waitDue)
                break;
            if (tickDue && (!waitDue || nextTick_ <= waitEnds_)) {
                now_ = nextTick_;
                nextTick_ += interval_;
                tick_();
            } else {
                now_ = waitEnds_;
                std::exchange(then_, nullptr)();
            }
        }
        now_ = until;
    }

    bool ticking() const { return static_cast<bool>(tick_); }
    bool waiting() const { return static_cast<bool>(then_); }

    std::vector<std::chrono::milliseconds> waits;
    // Called when the course stops the tick, as it does on close.
    std::function<void()> onStop;

private:
    std::chrono::milliseconds now_{0};
    std::chrono::milliseconds interval_{0};
    std::chrono::milliseconds nextTick_{0};
    std::chrono::milliseconds waitEnds_{0};
    std::function<void()> tick_;
    std::function<void()> then_;
};

// The front end's thread is the test's: the worker's calls queue here until
// the test runs them.
class PostedCalls {
public:
    void post(std::function<void()> call)
    {
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        posted_.notify_all();
    }

    // Waits for the worker's call and runs it. False when none came, which
    // only a hung worker explains.
    bool runNext()
    {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            if (!posted_.wait_for(lock, std::chrono::seconds(30), [this] { return !calls_.empty(); }))
                return false;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

// Holds the worker once it reaches a given entry, until the test lets it go.
class Gate {
public:
    void closeAt(int count)
    {
        const std::lock_guard lock(mutex_);
        holdAt_ = count;
        open_ = false;
    }
    // Called by the worker at each entry.
    void pass()
    {
        std::unique_lock lock(mutex_);
        if (++passed_ != holdAt_)
            return;
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool waitUntilReached()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return reached_; });
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int passed_ = 0;
    int holdAt_ = -1;
    bool reached_ = false;
    bool open_ = true;
};

// The real services, with a gate before each folder listed and each file
// deleted, and folders of one name refused as an unreadable one is. Past the
// grace for folders changed lately, the folders a clean empties go as root
// and as an ordinary user.
class GatedServices : public PastHiddenUseGrace<LinuxOsServices> {
public:
    FolderListing enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                  std::uint32_t mask, const EntrySink &sink) override
    {
        listGate.pass();
        if (!refusedName.empty() && folders.nameOf(folder) == refusedName)
            return FolderListing::unreadable;
        return LinuxOsServices::enumerateFolder(folders, folder, wildcard, mask, sink);
    }

    // Each file's delete passes the gate, on this thread: the deletes give no workers.
    std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &rules = {}) override
    {
        return HookedDeletes::wrap(LinuxOsServices::prepareDeletes(rules), [this] { deleteGate.pass(); });
    }

    void pause(std::chrono::milliseconds) override { ADD_FAILURE() << "the course waits on its clock"; }

    Gate listGate;
    Gate deleteGate;
    std::string refusedName;
};

class CourseTest : public testing::Test {
protected:
    CommandCourse &course()
    {
        if (!course_) {
            CourseHooks hooks;
            hooks.post = [this](std::function<void()> call) { posted.post(std::move(call)); };
            hooks.changed = [this] { ++changes; };
            hooks.ending = [this] {
                if (onEnding)
                    onEnding();
            };
            course_ = std::make_unique<CommandCourse>(os, clock, std::move(hooks));
            EXPECT_TRUE(course_->locateTempDir());
        }
        return *course_;
    }
    const WindowDisplay &shown() { return course().display(); }

    // Runs the worker's end, the pause and the report.
    void finish()
    {
        ASSERT_TRUE(posted.runNext()) << "the work did not end";
        ASSERT_TRUE(clock.waiting());
        clock.advance(CommandCourse::kResultPause);
        ASSERT_FALSE(course().running());
    }

    std::string file(const std::string &relative, std::uint64_t size = 0)
    {
        return scratch.makeFile("temp/" + relative, size);
    }

    ScratchDir scratch;
    ScopedTmpdir tmpdir{scratch.makeDir("temp")};
    GatedServices os;
    ManualClock clock;
    PostedCalls posted;
    int changes = 0;
    std::function<void()> onEnding;
    std::unique_ptr<CommandCourse> course_;
};

}  // namespace belmarin::test
