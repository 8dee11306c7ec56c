// The command's ties to a Windows console: arguments in UTF-8, text written
// as UTF-16, virtual-terminal mode for the progress line, and the console's
// stop events.
#include "cli/System.h"

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace belmarin::cli {

namespace {

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// A console shows its OEM code page, not UTF-8: it is given UTF-16.
void writeWide(HANDLE console, std::wstring_view wide)
{
    for (std::size_t done = 0; done < wide.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16 * 1024));
        DWORD written = 0;
        if (!::WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

// How many bytes at the start of `text` are whole UTF-8 characters: a
// character cut at the end waits for the rest of its bytes.
std::size_t wholeCharacters(std::string_view text)
{
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(size, 3); ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: the character starts further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// The C runtime hands stderr's bytes to a console to be read in a code page
// that is not UTF-8, so a name such as 临时 would show as mojibake. On a
// console, stderr is written into a pipe instead, and a thread of its own
// empties the pipe onto the console as UTF-16, as the output is written.
class StderrRelay {
public:
    // Only where stderr is a console.
    StderrRelay()
    {
        const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
        HANDLE console = nullptr;
        // The runtime closes stderr's handle when it takes the pipe's place.
        if (!isConsole(error) || !::DuplicateHandle(::GetCurrentProcess(), error, ::GetCurrentProcess(), &console, 0,
                                                    FALSE, DUPLICATE_SAME_ACCESS))
            return;
        console_.reset(console);
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 0))
            return;
        UniqueHandle reader(readEnd);
        const int written = ::_open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_TEXT);
        if (written < 0) {
            ::CloseHandle(writeEnd);
            return;
        }
        std::fflush(stderr);
        const bool taken = ::_dup2(written, ::_fileno(stderr)) == 0;
        ::_close(written);
        if (!taken)
            return;
        relay_ = std::thread([this, pipe = std::move(reader)] { relay(pipe.get()); });
    }

    // Shows what is still in the pipe before the process ends.
    ~StderrRelay()
    {
        if (!relay_.joinable())
            return;
        std::fflush(stderr);
        ::_close(::_fileno(stderr));  // the pipe's last write end: the relay reads to its end
        relay_.join();
    }

    StderrRelay(const StderrRelay &) = delete;
    StderrRelay &operator=(const StderrRelay &) = delete;

    bool relaying() const { return relay_.joinable(); }
    // The console stderr was on; null when it is none.
    HANDLE console() const { return console_ ? console_.get() : nullptr; }

private:
    void relay(HANDLE pipe) const
    {
        std::string pending;
        char buffer[4096];
        DWORD read = 0;
        while (::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            pending.append(buffer, read);
            const std::size_t whole = wholeCharacters(pending);
            writeWide(console_.get(), toWide(std::string_view(pending).substr(0, whole)));
            pending.erase(0, whole);
        }
        writeWide(console_.get(), toWide(pending));
    }

    UniqueHandle console_;
    std::thread relay_;
};

// Made once, by prepareConsole(); its end at exit shows the last lines.
StderrRelay &stderrRelay()
{
    static StderrRelay relay;
    return relay;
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

std::vector<std::string> commandLineArguments(int argc, ArgumentChar *argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(toUtf8(argv[i]));
    return arguments;
}

void prepareConsole()
{
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    stderrRelay();
}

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
    // On the console stderr is relayed to, the output takes the same way, so
    // that the two keep their order: a progress line is cleared before the
    // report comes.
    if (stderrRelay().relaying()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        return;
    }
    writeWide(console, toWide(text));
}

bool stderrIsTerminal() { return stderrRelay().console() != nullptr; }

bool stderrTakesEscapes()
{
    static const bool takes = [] {
        const HANDLE error = stderrRelay().console();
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
           "Settings: %APPDATA%\\belmarin\\belmarin.conf (MinimumAge=, Keep=, MaxSize=, MaxSizeMinimumAge=).\n";
}

}  // namespace belmarin::cli
