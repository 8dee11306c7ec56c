// The main window's start-up, its window procedure and its message loop.
#include "winapp/MainWindow.h"

#include "course/CommandTexts.h"
#include "course/SettingsTexts.h"
#include "course/WindowTexts.h"
#include "winapp/ControlIds.h"
#include "winapp/Dpi.h"
#include "winapp/LocaleNumbers.h"
#include "winapp/Messages.h"
#include "winapp/Panel.h"
#include "winapp/ResourceIds.h"
#include "winapp/WindowObject.h"

#include "platform/win32/Win32Text.h"

#include <utility>

namespace belmarin::win {

namespace {

// The class is registered once per process; create() checks with GetClassInfoExW first, so a
// second create finds it and skips registering.
constexpr const wchar_t *kMainClass = L"BelmarinForm1";
// With no thick frame and no maximise box, the user cannot resize the window. The same style is
// passed to outerSize, so the frame added to the client area matches the real window.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

bool isInput(UINT message)
{
    // Every key message counts as input, and so does every mouse message except a move, so
    // hovering over the window still works while a command runs.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEMOVE);
}

// Alt+F4, which asks to close the window as its close button does: never
// input to drop, during a command or at its end.
bool isCloseKey(const MSG &message)
{
    // Plain F4 arrives as WM_KEYDOWN and does not match; only the Alt combination comes as
    // WM_SYSKEYDOWN.
    return message.message == WM_SYSKEYDOWN && message.wParam == VK_F4;
}

}  // namespace

// clock_ is declared before course_, so it already holds the clock when course_ takes *clock_. The
// hooks give the course three things: queuing a call to the window's thread through posted_,
// redrawing the display, and purging input that is already queued.
MainWindow::MainWindow(OsServices &os, std::unique_ptr<TimerClock> clock)
    : clock_(std::move(clock)),
      course_(os, *clock_,
              CourseHooks{[this](std::function<void()> call) { posted_.post(std::move(call)); },
                          [this] { showDisplay(); }, [this] { dropPendingInput(); }},
              userNumberStyle())
{
}

MainWindow::~MainWindow()
{
    // window_ may already be destroyed through WM_CLOSE, hence the IsWindow check before
    // DestroyWindow.
    course_.close();
    if (window_ && ::IsWindow(window_))
        ::DestroyWindow(window_);
}

void MainWindow::applySettings(const LoadedSettings &loaded)
{
    // The rules are rebuilt on top of the cleaner's current ones before problems are looked at, so
    // lines that can be used take effect even when others cannot.
    course_.cleaner().setRules(cleanRulesFrom(loaded.settings, course_.cleaner().rules()));
    if (loaded.problems.empty())
        return;
    // The text is kept until show() posts kShowSettingsProblems, since no window exists yet to own
    // a message box.
    course_.refuseClean(text::cleanRefused);
    settingsProblems_ = toWide(text::settingsProblems(loaded));
}

HWND MainWindow::create(HINSTANCE instance)
{
    // Panels are children made by createControls, so their class must exist first.
    registerPanelClass(instance);
    const UINT iconSize = static_cast<UINT>(::GetSystemMetrics(SM_CXICON));
    const UINT smallSize = static_cast<UINT>(::GetSystemMetrics(SM_CXSMICON));
    // Both icons are loaded at the system's two icon sizes and held in bigIcon_ and smallIcon_,
    // since the class and WM_SETICON only take the handles.
    bigIcon_.reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(BELMARIN_ICON), IMAGE_ICON,
                                                   static_cast<int>(iconSize), static_cast<int>(iconSize), 0)));
    smallIcon_.reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(BELMARIN_ICON), IMAGE_ICON,
                                                     static_cast<int>(smallSize), static_cast<int>(smallSize), 0)));

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hIcon = bigIcon_.get();
    windowClass.hIconSm = smallIcon_.get();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kMainClass;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (!::GetClassInfoExW(instance, kMainClass, &existing))
        ::RegisterClassExW(&windowClass);

    const layout::Size &client = layout::form1::client;
    // The window is made at the unscaled client size; once the dpi is known, centreOnScreen is
    // given the outer size for that dpi.
    window_ =
        ::CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass, toWide(text::windowCaption()).c_str(), kStyle, CW_USEDEFAULT,
                          CW_USEDEFAULT, client.width, client.height, nullptr, nullptr, instance, this);
    if (!window_)
        return nullptr;
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    // The clock, the posted calls and the layout are bound only after the window exists; post()
    // sends to window_, so posted_ needs its window before the course posts anything.
    clock_->attach(window_);
    posted_.attach(window_, kRunPosted);
    layout_ = ControlLayout(window_);
    createControls();
    // Controls are first laid out for the dpi of the window's monitor, then filled from the
    // course's current state.
    scaleTo(dpiOf(window_));
    showDisplay();
    const UINT dpi = layout_.dpi();
    centreOnScreen(window_, outerSize(scaled(client.width, dpi), scaled(client.height, dpi), kStyle, 0, dpi));

    // The secondary windows need the main window as their owner, so they are made last.
    aboutBox_ = std::make_unique<AboutBox>(instance, window_);
    form2_ = std::make_unique<FileListWindow>(instance, window_);
    return window_;
}

void MainWindow::show()
{
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
    ::SetFocus(control(form1::BitBtnScan));
    // The message is posted rather than shown here, so the box opens from run()'s loop once the
    // window is visible.
    if (!settingsProblems_.empty())
        ::PostMessageW(window_, kShowSettingsProblems, 0, 0);
}

int MainWindow::run()
{
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on an error; both end the loop. WM_QUIT carries the
    // code from PostQuitMessage, which is 0 from WM_DESTROY.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Swallowed, not queued: a click made during a command must not act
        // once the command is over.
        if (course_.running() && isOwnInput(message))
            continue;
        // IsDialogMessageW handles Tab, Enter and arrow keys among the controls, including those
        // inside panels, since the window has WS_EX_CONTROLPARENT.
        if (window_ && ::IsDialogMessageW(window_, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

bool MainWindow::isOwnInput(const MSG &message) const
{
    // Only input aimed at this window or one of its children counts. The About box and the file
    // list are owned, not children, so their input passes.
    return isInput(message.message) && !isCloseKey(message) && message.hwnd &&
           (message.hwnd == window_ || ::IsChild(window_, message.hwnd));
}

void MainWindow::dropPendingInput()
{
    MSG message;
    // Keys queued during a command are taken off the queue and dropped, except Alt+F4, which is
    // dispatched so that the default procedure still turns it into a close.
    while (::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (isCloseKey(message))
            ::DispatchMessageW(&message);
    }
    // The range starts at WM_LBUTTONDOWN, so queued mouse moves stay while every click and wheel
    // message is dropped.
    while (::PeekMessageW(&message, nullptr, WM_LBUTTONDOWN, WM_MOUSELAST, PM_REMOVE)) {
    }
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return forwardToObject(window, message, wParam, lParam, &MainWindow::handle);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Only clicks act; every other notification is answered with 0.
        if (HIWORD(wParam) == BN_CLICKED)
            onButton(LOWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return colourLabel(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
        drawItem(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
        return TRUE;
    case WM_TIMER:
        // wParam is the timer's id, and the clock decides which action it starts.
        clock_->timer(wParam);
        return 0;
    case kRunPosted:
        // One kRunPosted message may find several calls, since runQueued runs all of those queued
        // so far.
        posted_.runQueued();
        return 0;
    case kShowSettingsProblems:
        ::MessageBoxW(window_, settingsProblems_.c_str(), toWide(text::programName).c_str(), MB_OK | MB_ICONWARNING);
        return 0;
    case WM_DPICHANGED:
        // The new dpi is in HIWORD of wParam; lParam points to the rectangle the system suggests.
        scaleTo(HIWORD(wParam));
        moveToSuggested(window_, lParam);
        return 0;
    case WM_CLOSE:
        // The course is closed before the window is destroyed; WM_DESTROY then posts the quit that
        // ends run().
        course_.close();
        ::DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }
}

}  // namespace belmarin::win
