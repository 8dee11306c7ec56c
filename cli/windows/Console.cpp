// The command's ties to a Windows console: arguments in UTF-8, text written
// as UTF-16, virtual-terminal mode for the progress line, and the console's
// stop events.
#include "cli/System.h"

#include "platform/win32/Win32Text.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <memory>

namespace belmarin::cli {

namespace {

struct LocalFreer {
    void operator()(void *memory) const { ::LocalFree(memory); }
};

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// Close, logoff and shutdown end the process once this returns, so it waits
// for the work to stop and the summary to be printed; main's return ends the
// wait. Windows allows about five seconds.
constexpr DWORD kCloseGrace = 4500;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    // Whoever handles SIGINT now: InterruptStopsWork while a command runs.
    const auto handler = std::signal(SIGINT, SIG_DFL);
    std::signal(SIGINT, handler);
    if (handler == SIG_DFL || handler == SIG_IGN || handler == SIG_ERR)
        ::ExitProcess(130);  // nothing to stop between entries: end as Ctrl-C ends it
    std::raise(SIGINT);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::Sleep(kCloseGrace);
    return TRUE;
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char *argv[])
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!wide || count <= 0)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(toUtf8(wide.get()[i]));
    return arguments;
}

void prepareConsole() { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void writeStdout(std::string_view text)
{
    static const HANDLE console = [] {
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        return isConsole(out) ? out : nullptr;
    }();
    if (!console) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    // A console shows its OEM code page, not UTF-8: give it UTF-16.
    const std::wstring wide = toWide(text);
    for (std::size_t done = 0; done < wide.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16 * 1024));
        DWORD written = 0;
        if (!::WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

bool stderrTakesEscapes()
{
    static const bool takes = [] {
        const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (!::GetConsoleMode(error, &mode))
            return false;
        return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
               ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }();
    return takes;
}

std::string_view helpPlaces()
{
    return "The temporary folder is --temp-dir, else what Windows gives: %TMP%, else %TEMP%,\n"
           "else the profile's; for SYSTEM, C:\\Windows\\SystemTemp.\n"
           "Settings: %APPDATA%\\belmarin\\belmarin.conf (MinimumAge=, Keep=).\n";
}

}  // namespace belmarin::cli
