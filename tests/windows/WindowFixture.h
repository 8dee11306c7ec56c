// The real windows of belmarin.exe on a thread of their own, driven from the
// test's thread as a user drives them: buttons pressed with BM_CLICK, keys
// posted, texts, places and states read back. The temporary folder is a
// private one (TMP), and so is the settings folder (APPDATA).
#pragma once

#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"
#include "winapp/ControlIds.h"
#include "winapp/MainWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <future>
#include <string>
#include <thread>

namespace belmarin::test {

// Polls `ready` until it holds or `limit` has passed; the windows' thread
// works meanwhile. Not a timing: the limit only ends a test that hangs.
inline bool eventually(const std::function<bool()> &ready, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        ::Sleep(10);
    }
    return true;
}

inline std::wstring textOf(HWND window)
{
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return text;
}

// A window's place within its parent's client area.
inline RECT placeOf(HWND window)
{
    RECT place;
    ::GetWindowRect(window, &place);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT *>(&place), 2);
    return place;
}

// The window's own clock, without the pause before a report: the pause only
// makes the tests wait, and the course's tests check its length.
class NoPauseClock : public win::TimerClock {
public:
    void waitThen(std::chrono::milliseconds, std::function<void()> then) override
    {
        TimerClock::waitThen(std::chrono::milliseconds(0), std::move(then));
    }
};

class WindowTest : public TempFolderTest {
protected:
    // Starts the program's windows, as the program does once it has found
    // the temporary folder.
    void start(std::unique_ptr<win::TimerClock> clock = std::make_unique<NoPauseClock>())
    {
        ::SetEnvironmentVariableW(L"APPDATA", toWide(scratch.makeDir("appdata")).c_str());
        std::promise<win::MainWindow *> made;
        std::future<win::MainWindow *> ready = made.get_future();
        ui_ = std::thread([this, clock = std::move(clock), &made]() mutable {
            win::MainWindow form1(os, std::move(clock));
            if (!form1.locateTempDir() || !form1.create(::GetModuleHandleW(nullptr))) {
                made.set_value(nullptr);
                return;
            }
            form1.show();
            made.set_value(&form1);
            form1.run();
        });
        form1_ = ready.get();
        // Thrown, not asserted: the test must not go on to use the window.
        if (!form1_) {
            ui_.join();
            throw std::runtime_error("the main window did not start: no temporary folder, or no display");
        }
        main_ = form1_->window();
    }

    void TearDown() override
    {
        if (ui_.joinable()) {
            ::PostMessageW(main_, WM_CLOSE, 0, 0);
            ui_.join();
        }
    }

    // Waits for the windows' thread to end, closing its window if it is
    // still there.
    void waitForEnd()
    {
        if (ui_.joinable()) {
            ::PostMessageW(main_, WM_CLOSE, 0, 0);
            ui_.join();
        }
    }

    HWND control(int id) const { return form1_->control(id); }
    std::wstring text(int id) const { return textOf(control(id)); }
    bool visible(int id) const { return ::IsWindowVisible(control(id)) != 0; }
    bool enabled(int id) const { return ::IsWindowEnabled(control(id)) != 0; }

    // A click, posted: a button that opens a modal window returns only when
    // it is closed.
    void press(int id) const { ::PostMessageW(control(id), BM_CLICK, 0, 0); }

    // Alt and a letter, as the window's dialog keys see it.
    void pressAlt(wchar_t letter) const
    {
        constexpr LPARAM altDown = 1 << 29;
        ::PostMessageW(main_, WM_SYSCHAR, letter, altDown);
    }

    // Presses Scan or Clean and waits until the report is shown.
    void runCommand(int button, const std::wstring &done)
    {
        press(button);
        ASSERT_TRUE(eventually([&] { return text(win::form1::LabelAction) == done && visible(win::form1::PanelReport); }))
            << "LabelAction still reads " << toUtf8(text(win::form1::LabelAction));
    }
    void scan() { runCommand(win::form1::BitBtnScan, L"扫描操作完成!"); }
    void clean() { runCommand(win::form1::BitBtnClean, L"清除操作已完成!"); }

    // Waits until the windows' thread has handled every message posted
    // before: a sent message would overtake them, so a selection in an edit
    // box is posted after them and awaited.
    void settle()
    {
        const HWND probe = ::GetDlgItem(::GetDlgItem(form1_->aboutWindow(), win::about::Panel1), win::about::Edit2);
        ++probes_;
        const WPARAM start = probes_ % 3;
        ::PostMessageW(probe, EM_SETSEL, start, start + 1);
        ASSERT_TRUE(eventually([&] {
            DWORD from = 0;
            ::SendMessageW(probe, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
            return from == start;
        }));
    }

    win::MainWindow *form1_ = nullptr;
    HWND main_ = nullptr;

private:
    std::thread ui_;
    unsigned probes_ = 0;
};

}  // namespace belmarin::test
