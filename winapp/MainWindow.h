// The main window, Form1: the temporary folder, the report panel and the
// five buttons. The course of Scan and Clean is the shared CommandCourse;
// this window only copies what it displays into the controls.
#pragma once

#include "cleaner/Settings.h"
#include "course/CommandCourse.h"
#include "winapp/AboutBox.h"
#include "winapp/ButtonGlyphs.h"
#include "winapp/ControlLayout.h"
#include "winapp/FileListWindow.h"
#include "winapp/Gdi.h"
#include "winapp/PostedCalls.h"
#include "winapp/TimerClock.h"

#include <windows.h>

#include <memory>
#include <string>

namespace belmarin::win {

class MainWindow {
public:
    // `clock` times the live count and the pause before the report.
    explicit MainWindow(OsServices &os, std::unique_ptr<TimerClock> clock = std::make_unique<TimerClock>());
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // The start-up check: false when there is no temporary folder.
    bool locateTempDir() { return course_.locateTempDir(); }
    // Applies the settings file to Clean. When a line cannot be used, Clean
    // does not run, and once the window is up a message box names the lines.
    void applySettings(const LoadedSettings &loaded);
    TempCleaner &cleaner() { return course_.cleaner(); }

    // Makes the window and its two secondary windows, hidden, centred.
    HWND create(HINSTANCE instance);
    void show();
    // Handles the window's messages until it is destroyed; returns the status
    // of the program's end.
    int run();

    HWND window() const { return window_; }
    HWND control(int id) const { return layout_.get(id); }
    HWND fileListWindow() const { return form2_ ? form2_->window() : nullptr; }
    HWND aboutWindow() const { return aboutBox_ ? aboutBox_->window() : nullptr; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Building the window, in MainLayout.cpp.
    void createControls();
    void scaleTo(UINT dpi);
    void drawItem(const DRAWITEMSTRUCT &item) const;
    void drawTitle(const DRAWITEMSTRUCT &item) const;
    void drawInstructions(const DRAWITEMSTRUCT &item) const;
    LRESULT colourLabel(HDC dc, HWND label) const;

    // The buttons and the course's display, in MainCommands.cpp.
    void onButton(int id);
    void showDisplay();
    void BitBtnViewClick();
    void BitBtnAboutClick();
    // The buttons take no clicks and no keys while a command runs.
    bool isOwnInput(const MSG &message) const;
    void dropPendingInput();

    std::unique_ptr<TimerClock> clock_;
    PostedCalls posted_;
    CommandCourse course_;
    std::wstring settingsProblems_;

    HWND window_ = nullptr;
    ControlLayout layout_{nullptr};
    ButtonGlyphs glyphs_;
    UniqueBitmap banner_;
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
    std::unique_ptr<AboutBox> aboutBox_;
    std::unique_ptr<FileListWindow> form2_;
};

}  // namespace belmarin::win
