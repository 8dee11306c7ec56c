// The main window, Form1: the temporary folder, the report panel and the
// five buttons. Scan and Clean run in TempCleaner off the window's thread;
// the handlers only show what it reports.
#pragma once

#include "cleaner/Settings.h"
#include "cleaner/TempCleaner.h"
#include "components/WorkMonitor.h"
#include "winapp/AboutBox.h"
#include "winapp/ButtonGlyphs.h"
#include "winapp/CommandWorker.h"
#include "winapp/ControlLayout.h"
#include "winapp/FileListWindow.h"
#include "winapp/Gdi.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

namespace belmarin::win {

struct MainWindowOptions {
    // The results stay hidden this long after the work, so that even a
    // quick scan reads as one.
    std::chrono::milliseconds resultPause{1000};
    // How often the count of entries is redrawn while a command runs.
    std::chrono::milliseconds progressInterval{250};
};

class MainWindow {
public:
    explicit MainWindow(OsServices &os, MainWindowOptions options = {});
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // The start-up check: false when there is no temporary folder.
    bool locateTempDir();
    // Applies the settings file to Clean. When a line cannot be used, Clean
    // does not run, and once the window is up a message box names the lines.
    void applySettings(const LoadedSettings &loaded);
    TempCleaner &cleaner() { return cleaner_; }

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
    // From a click on Scan or Clean until its report is shown. The buttons
    // take no clicks and no keys meanwhile.
    bool commandRunning() const { return commandRunning_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Building the window, in MainLayout.cpp.
    void createControls();
    void loadPictures();
    void scaleTo(UINT dpi);
    void drawItem(const DRAWITEMSTRUCT &item) const;
    void drawTitle(const DRAWITEMSTRUCT &item) const;
    void drawInstructions(const DRAWITEMSTRUCT &item) const;
    LRESULT colourLabel(HDC dc, HWND label) const;

    // The commands, in MainCommands.cpp.
    void onButton(int id);
    void BitBtnScanClick();
    void scanCounted();
    void scanShown();
    void BitBtnCleanClick();
    void cleanCounted();
    std::wstring cleanComment() const;
    void cleanShown();
    void BitBtnViewClick();
    void BitBtnAboutClick();

    // A command's course: its work off the window's thread with the count of
    // entries shown as it grows, then the pause with the results hidden.
    void runCommand(std::function<void()> work);
    void workDone();
    void pauseOver();
    void showProgress();
    void showWaiting(const std::wstring &action);
    void showReportTexts(const wchar_t *action, const wchar_t *dirText, const wchar_t *fileText,
                         const wchar_t *spaceText);
    void setCaption(int id, const std::wstring &text) { layout_.setText(id, text); }
    void setReportShown(bool shown);
    // Closing during a command stops it at its next entry and waits for it.
    void stopCommand();
    bool isOwnInput(const MSG &message) const;
    void dropPendingInput();

    OsServices &os_;
    MainWindowOptions options_;
    TempCleaner cleaner_;
    WorkMonitor monitor_;
    CommandWorker worker_;
    ScanReport found_;
    CleanReport removed_;
    bool scanning_ = false;  // which command the worker runs
    bool commandRunning_ = false;
    bool progressShown_ = false;
    std::wstring waitingText_;
    std::wstring cleanRefusal_;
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
