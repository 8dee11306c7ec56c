// belmarin-cli.exe run as a user runs it, on a private folder of the Windows
// (under Wine, the Wine) drive: the numbers its JSON gives.
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace belmarin::test {
namespace {

struct CliRun {
    DWORD exitCode = 0;
    std::string out;
};

// Runs belmarin-cli.exe with `arguments`; it inherits this process's
// environment, TMP included.
CliRun runCli(const std::string &arguments)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    const UniqueHandle reader(readEnd);
    UniqueHandle writer(writeEnd);
    ::SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writer.get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring program = toWide(BELMARIN_CLI);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    std::wstring commandLine = L"\"" + program + L"\" " + toWide(arguments);
    PROCESS_INFORMATION process{};
    CliRun run;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ADD_FAILURE() << "cannot start " << BELMARIN_CLI;
        return run;
    }
    const UniqueHandle child(process.hProcess);
    const UniqueHandle thread(process.hThread);
    writer.reset();  // the child holds the only write end now
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(reader.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        run.out.append(buffer, read);
    ::WaitForSingleObject(child.get(), INFINITE);
    ::GetExitCodeProcess(child.get(), &run.exitCode);
    return run;
}

// `path` as one argument of a command line: a backslash before the closing
// quote is doubled, or it would escape the quote.
std::string quoted(const std::string &path)
{
    return "\"" + path + (path.ends_with('\\') ? "\\" : "") + "\"";
}

class Cli : public TempFolderTest {
protected:
    // Points %APPDATA% at `folder` until the test ends.
    static void useSettingsFolder(const std::string &folder)
    {
        ::SetEnvironmentVariableW(L"APPDATA", toWide(folder).c_str());
    }

    // No settings file of the machine's own reaches the command.
    Cli() { ::SetEnvironmentVariableW(L"APPDATA", toWide(scratch / "no-settings").c_str()); }
    ~Cli() override { ::SetEnvironmentVariableW(L"APPDATA", savedAppData_.empty() ? nullptr : savedAppData_.c_str()); }

private:
    std::wstring savedAppData_ = [] {
        std::wstring value(32768, L'\0');
        value.resize(::GetEnvironmentVariableW(L"APPDATA", value.data(), static_cast<DWORD>(value.size())));
        return value;
    }();
};

TEST_F(Cli, ScanJsonCountsTheTemporaryFolder)
{
    scratch.makeFile("tmp/a.txt", 10);
    scratch.makeFile("tmp/sub/b.txt", 20);
    scratch.makeFile("tmp/sub/inner/c.bin", 30);
    ASSERT_TRUE(setAttributes(scratch.makeFile("tmp/hidden.dat", 4), FILE_ATTRIBUTE_HIDDEN));
    scratch.makeFile("tmp/临时/文件.txt", 2);
    scratch.makeFile("outside/far.txt", 1000);

    const CliRun run = runCli("scan --json");
    EXPECT_EQ(run.exitCode, 0U);
    const auto json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out;
    EXPECT_EQ(json.value("temp_dir", ""), root + "\\");
    EXPECT_EQ(json.value("subfolders", -1), 3);
    EXPECT_EQ(json.value("files", -1), 5);
    EXPECT_EQ(json.value("bytes", -1), 66);
}

TEST_F(Cli, CleanJsonKeepsTheFileInUse)
{
    scratch.makeFile("tmp/a.txt", 10);
    scratch.makeFile("tmp/sub/b.txt", 20);
    const std::string held = scratch.makeFile("tmp/held.txt", 5);
    const UniqueHandle holder = holdOpen(held);

    const CliRun run = runCli("clean --json");
    EXPECT_EQ(run.exitCode, 1U);  // done, something kept
    const auto json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out;
    EXPECT_EQ(json.value("files_removed", -1), 2);
    EXPECT_EQ(json.value("bytes_recovered", -1), 30);
    EXPECT_EQ(json.value("subfolders_removed", -1), 1);
    EXPECT_EQ(json.value("files_left", -1), 1);
    ASSERT_EQ(json["kept"].size(), 1U);
    EXPECT_EQ(json["kept"][0].value("path", ""), held);
    EXPECT_EQ(json["kept"][0].value("reason", ""), "in use");
    EXPECT_TRUE(exists(held));
    EXPECT_FALSE(exists(in("a.txt")));
}

TEST_F(Cli, HelpNamesWindowsPlaces)
{
    const CliRun run = runCli("--help");
    EXPECT_EQ(run.exitCode, 0U);
    for (const char *named : {"%TMP%", "%TEMP%", "%APPDATA%\\belmarin\\belmarin.conf"})
        EXPECT_NE(run.out.find(named), std::string::npos) << named << " in " << run.out;
    // Words looked for in the help text, not folders: the command runs with
    // TMP on the fixture's private folder and touches nothing.
    for (const char *posix : {"$TMPDIR", "~/.config", "XDG_CONFIG_HOME"})
        EXPECT_EQ(run.out.find(posix), std::string::npos) << posix << " in " << run.out;
}

// Names outside the ANSI code page arrive whole, from the command line and
// from %APPDATA%; Windows paths use "\\" and ignore case in the patterns.
TEST_F(Cli, NonAsciiFolderSettingsAndWindowsPatterns)
{
    const std::string given = scratch.makeDir("临时");
    scratch.makeFile("临时/sub/deep/file.txt", 1);
    scratch.makeFile("临时/KeepMe/inside.txt", 2);
    scratch.makeFile("临时/Logs/today.LOG", 3);
    scratch.makeFile("临时/drop.txt", 4);
    const std::string mine = scratch.makeFile("tmp/mine.txt", 5);
    const std::string settings = scratch.makeFile("José/belmarin/belmarin.conf");
    {
        const UniqueHandle file(::CreateFileW(withLongPathPrefix(toWide(settings)).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, 0, nullptr));
        const std::string text = "Keep=sub\\**\nKeep=keepme\n";
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    }
    useSettingsFolder(scratch / "José");

    const CliRun run = runCli("--temp-dir " + quoted(given) + " clean --json --keep logs/*.log");
    EXPECT_EQ(run.exitCode, 1U);  // done, something kept
    const auto json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out;
    EXPECT_EQ(json.value("temp_dir", ""), given + "\\");
    EXPECT_EQ(json.value("files_removed", -1), 1);
    std::vector<std::string> kept;
    for (const auto &entry : json["kept"]) {
        EXPECT_EQ(entry.value("reason", ""), "kept by a rule");
        kept.push_back(entry.value("path", ""));
    }
    std::sort(kept.begin(), kept.end());
    const std::vector<std::string> expected = {given + "\\KeepMe", given + "\\KeepMe\\inside.txt",
                                               given + "\\Logs\\today.LOG", given + "\\sub\\deep",
                                               given + "\\sub\\deep\\file.txt"};
    EXPECT_EQ(kept, expected);
    EXPECT_FALSE(exists(scratch / "临时/drop.txt"));
    EXPECT_TRUE(exists(mine));  // TMP's folder is not the one given
}

TEST_F(Cli, ProfileAndWhatHoldsItAreRefused)
{
    const std::string profile = knownFolder(FOLDERID_Profile);
    ASSERT_FALSE(profile.empty());
    const std::string holder = profile.substr(0, profile.rfind('\\'));
    // The same command line on a folder that may be cleaned.
    ASSERT_EQ(runCli("--temp-dir " + quoted(root + "\\") + " scan").exitCode, 0U);
    for (const std::string &folder : {profile, profile + "\\", holder}) {
        ScopedTmpdir tmp(folder);
        EXPECT_EQ(runCli("scan --json").exitCode, 2U) << folder;
        EXPECT_EQ(runCli("--temp-dir " + quoted(folder) + " scan").exitCode, 2U) << folder;
    }
}

}  // namespace
}  // namespace belmarin::test
