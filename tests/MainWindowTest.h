// What the main window's tests share: a private temporary folder behind the
// real services, the one-second pause recorded instead of slept, and ways to
// reach the window's controls, to wait for its commands and to answer its
// modal windows.
#pragma once

#include "app/Main.h"
#include "platform/linux/LinuxOsServices.h"
#include "tests/QStringPrinter.h"
#include "tests/support/HookedDeletes.h"
#include "tests/support/PastHiddenUseGrace.h"
#include "tests/support/ScratchDir.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace belmarin::test {

// The real services with a hook into the listing of folders, and a delay
// that makes each folder and each delete slow. Commands call them on their
// own thread. Past the grace for folders changed lately, the folders a clean
// empties go as root and as an ordinary user.
class RecordingServices : public PastHiddenUseGrace<LinuxOsServices> {
public:
    // The window pauses on its clock, never through the services.
    void pause(std::chrono::milliseconds) override { ADD_FAILURE() << "the window paused through the services"; }

    // The finder lists folders through this one.
    FolderListing enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                  std::uint32_t mask, const EntrySink &sink) override
    {
        if (onEnumerate)
            onEnumerate();
        std::this_thread::sleep_for(slowness.load());
        // As a folder without read permission is for anyone but root.
        if (!refusedName.empty() && folders.nameOf(folder) == refusedName)
            return FolderListing::unreadable;
        return LinuxOsServices::enumerateFolder(folders, folder, wildcard, mask, sink);
    }

    // Folders of this name are refused to the finder; none when empty.
    std::string refusedName;

    // Each file's delete takes its time, on this thread: the deletes give no workers.
    std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &rules = {}) override
    {
        return HookedDeletes::wrap(LinuxOsServices::prepareDeletes(rules),
                                   [this] { std::this_thread::sleep_for(slowness.load()); });
    }

    // Set before a command starts.
    std::function<void()> onEnumerate;
    std::atomic<std::chrono::milliseconds> slowness{std::chrono::milliseconds(0)};
};

// Qt's timers, with each pause before a report recorded and then made at
// once, so that no test waits a second for it. On the window's thread.
class RecordingClock : public QtCourseClock {
public:
    void waitThen(std::chrono::milliseconds delay, std::function<void()> then) override
    {
        pauses_.push_back(delay);
        if (onPause)
            onPause();
        QtCourseClock::waitThen(std::chrono::milliseconds(0), std::move(then));
    }

    const std::vector<std::chrono::milliseconds> &pauses() const { return pauses_; }

    // Called as a pause begins, with the window as the pause shows it.
    std::function<void()> onPause;

private:
    std::vector<std::chrono::milliseconds> pauses_;
};

// Runs `check` on the window's thread and waits there for it, from a
// command's own thread. False when the window's thread did not get to it
// within `limit`: it is not handling events.
inline bool runOnWindowThread(const std::function<void()> &check,
                              std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(qApp, [check, done] {
        check();
        *done = true;
    }, Qt::QueuedConnection);
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!*done && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *done;
}

// Waits, handling events, until the window's command has shown its report.
inline bool waitForCommand(const TForm1 &form)
{
    return QTest::qWaitFor([&form] { return !form.commandRunning(); }, 20000);
}

// Clicks a button of the window and waits for a command it starts to end.
inline void clickAndWait(TForm1 &form, const char *buttonName)
{
    auto *button = form.findChild<QPushButton *>(QLatin1String(buttonName));
    ASSERT_NE(button, nullptr) << buttonName;
    button->click();
    EXPECT_TRUE(waitForCommand(form)) << buttonName << " did not end";
}

// Runs `answer` on the next modal window once it is up, then closes it. A
// window that never comes ends every running event loop, so a test fails
// instead of hanging.
inline void answerNextModal(std::function<void(QWidget &modal)> answer)
{
    auto *poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited, answer = std::move(answer)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (++*waited > 500) {
                poll->deleteLater();
                ADD_FAILURE() << "no modal window came up";
                QApplication::exit(99);
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        answer(*modal);
        modal->close();
    });
    poll->start(10);
}

// Builds a tree inside the temporary folder of a test.
struct TempTree {
    const ScratchDir &scratch;

    std::string path(const std::string &relative = {}) const
    {
        return relative.empty() ? scratch / "temp" : scratch / ("temp/" + relative);
    }
    std::string file(const std::string &relative, std::uint64_t size = 0) const
    {
        return scratch.makeFile("temp/" + relative, size);
    }
    std::string dir(const std::string &relative) const { return scratch.makeDir("temp/" + relative); }
};

inline bool exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class MainWindowTest : public testing::Test {
protected:
    // The window, made on first use so that a test can lay out its tree and
    // its TMPDIR first.
    TForm1 &window()
    {
        if (!form_) {
            os_ = std::make_unique<RecordingServices>();
            form_ = std::make_unique<TForm1>(*os_, MessageBoxRunner{}, &clock_);
        }
        return *form_;
    }

    RecordingClock &clock() { return clock_; }

    RecordingServices &os()
    {
        window();
        return *os_;
    }

    template <typename Widget = QWidget>
    Widget &control(const char *name)
    {
        auto *found = window().findChild<Widget *>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no control ") + name);
        return *found;
    }

    QString text(const char *labelName) { return control<QLabel>(labelName).text(); }
    bool enabled(const char *buttonName) { return control<QPushButton>(buttonName).isEnabled(); }
    bool reportShown() { return !control("PanelReport").isHidden(); }

    void click(const char *buttonName) { clickAndWait(window(), buttonName); }

    ScratchDir scratch;
    TempTree tree{scratch};
    ScopedTmpdir tmpdir{scratch.makeDir("temp")};

private:
    RecordingClock clock_;  // before the window, which uses it until its end
    std::unique_ptr<RecordingServices> os_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace belmarin::test
