// belmarin.exe itself, started as a user starts it: its end with and without
// a temporary folder.
#include "tests/windows/WindowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace belmarin::test {
namespace {

// The started program: its process handle, owned by UniqueHandle, and its process id, which
// windowOf matches window owners against. Both stay empty when the start fails.
struct Started {
    UniqueHandle process;
    DWORD id = 0;
};

// Starts belmarin.exe with the test's environment, TMP included.
Started startProgram()
{
    // BELMARIN_EXE may use forward slashes, so they are turned into backslashes first. The quotes
    // then keep a path with spaces as a single argument.
    std::wstring program = toWide(BELMARIN_EXE);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    Started started;
    // The environment argument is null, so the child inherits this process's environment,
    // including the TMP and APPDATA the test has just set.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ADD_FAILURE() << "cannot start " << BELMARIN_EXE;
        // The test is marked failed but goes on; callers check `process` before they use it.
        return started;
    }
    ::CloseHandle(process.hThread);
    // Only the process handle is kept, for waiting and reading the exit code; the thread handle is
    // closed above.
    started.process.reset(process.hProcess);
    started.id = process.dwProcessId;
    return started;
}

struct WindowSearch {
    DWORD process;
    const wchar_t *className;
    HWND found;
};

// A named function: EnumWindows wants the system's calling convention, which
// on 32-bit Windows a lambda does not have.
BOOL CALLBACK matchWindow(HWND window, LPARAM parameter)
{
    auto &wanted = *reinterpret_cast<WindowSearch *>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    // A window of another process, of another class, or a hidden one is passed over; returning
    // TRUE lets EnumWindows go on.
    if (owner != wanted.process || std::wstring(name) != wanted.className || !::IsWindowVisible(window))
        return TRUE;
    wanted.found = window;
    // Returning FALSE stops the enumeration at the first match.
    return FALSE;
}

// A shown top-level window of the process `id` with the window class `className`.
HWND windowOf(DWORD id, const wchar_t *className)
{
    WindowSearch search{id, className, nullptr};
    ::EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

DWORD exitStatus(const Started &started)
{
    // The wait is two minutes at most. On a timeout the expectation fails, and the exit code read
    // below is the one reported for a process still running.
    EXPECT_EQ(::WaitForSingleObject(started.process.get(), 120000), WAIT_OBJECT_0) << "the program did not end";
    DWORD status = STILL_ACTIVE;
    ::GetExitCodeProcess(started.process.get(), &status);
    return status;
}

class WindowProgram : public TempFolderTest {
protected:
    // Each run gets a fresh settings folder inside the scratch area, so tests neither share nor
    // leave settings.
    void SetUp() override { ::SetEnvironmentVariableW(L"APPDATA", toWide(scratch.makeDir("appdata")).c_str()); }
};

TEST_F(WindowProgram, WithoutATemporaryFolderShowsTheMessageAndEndsWithAFailure)
{
    ::SetEnvironmentVariableW(L"TMP", toWide(scratch / "missing").c_str());
    const Started program = startProgram();
    ASSERT_TRUE(program.process);
    HWND box = nullptr;
    // The box is polled for because the program shows it some time after it starts; it is matched
    // by the dialog class and the process id.
    ASSERT_TRUE(eventually([&] { return (box = windowOf(program.id, L"#32770")) != nullptr; }))
        << "no message box came";
    EXPECT_EQ(textOf(box), L"Belmarin");
    // The message box's text is its static control 0xFFFF.
    const std::wstring message = textOf(::GetDlgItem(box, 0xFFFF));
    // rfind from position 0 checks that the message starts with this text.
    EXPECT_EQ(message.rfind(L"ERROR - NO TEMP DIRECTORY FOUND!\n\n", 0), 0u) << toUtf8(message);
    EXPECT_NE(message.find(L"Program will now terminate."), std::wstring::npos);
    EXPECT_EQ(windowOf(program.id, L"BelmarinForm1"), nullptr) << "no window is shown";

    ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    // Enter dismisses the box, and the program then ends with status 1.
    EXPECT_EQ(exitStatus(program), 1u);
}

TEST_F(WindowProgram, AltCClosesTheWindowAndEndsWithSuccess)
{
    const Started program = startProgram();
    ASSERT_TRUE(program.process);
    HWND main = nullptr;
    ASSERT_TRUE(eventually([&] { return (main = windowOf(program.id, L"BelmarinForm1")) != nullptr; }));
    EXPECT_EQ(textOf(main), L"Belmarin 1.2");
    // Bit 29 of lParam is the context code, marking the key as pressed with Alt held.
    constexpr LPARAM altDown = 1 << 29;
    ::PostMessageW(main, WM_SYSCHAR, L'c', altDown);
    EXPECT_EQ(exitStatus(program), 0u);
}

}  // namespace
}  // namespace belmarin::test
