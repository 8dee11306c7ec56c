// belmarin-cli.exe run as a user runs it, on a private folder of the Windows
// (under Wine, the Wine) drive: the numbers its JSON gives.
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

#include "platform/TempFolderRefusal.h"
#include "tests/windows/TestConsole.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace belmarin::test {
namespace {

struct CliRun {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

// Everything `pipe` gives until its write ends are closed.
std::string readAll(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

struct Pipe {
    UniqueHandle reader;
    UniqueHandle writer;  // inherited by the command
};

Pipe makePipe()
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    Pipe pipe{UniqueHandle(readEnd), UniqueHandle(writeEnd)};
    ::SetHandleInformation(pipe.reader.get(), HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// Runs belmarin-cli.exe with `arguments`; it inherits this process's
// environment, TMP included. Its output and errors are read through pipes,
// or go to `console` (an inheritable screen buffer of this process's
// console) when one is given.
CliRun runCli(const std::string &arguments, HANDLE console = nullptr)
{
    Pipe out = makePipe();
    Pipe err = makePipe();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = console ? console : out.writer.get();
    startup.hStdError = console ? console : err.writer.get();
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
    // The child holds the only write ends now.
    out.writer.reset();
    err.writer.reset();
    std::thread errors([&] { run.err = readAll(err.reader.get()); });
    run.out = readAll(out.reader.get());
    errors.join();
    ::WaitForSingleObject(child.get(), INFINITE);
    ::GetExitCodeProcess(child.get(), &run.exitCode);
    return run;
}

// The lines of `text`, each without its end ("\n" or "\r\n").
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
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

// Each refusal names the folder and says why, as on the other systems.
TEST_F(Cli, ARefusedFolderIsRefusedForItsOwnReason)
{
    const std::string aFile = scratch.makeFile("a-file");
    const std::string profile = knownFolder(FOLDERID_Profile);
    ASSERT_FALSE(profile.empty());
    const struct {
        std::string folder;
        TempFolderRefusal refusal;
    } cases[] = {
        {scratch / "missing", TempFolderRefusal::missing},
        {scratch / "缺失\\below", TempFolderRefusal::missing},
        {aFile + "\\below", TempFolderRefusal::missing},
        {aFile, TempFolderRefusal::notAFolder},
        {"relative\\tmp", TempFolderRefusal::notAbsolute},
        {"C:\\", TempFolderRefusal::systemRoot},
        {profile, TempFolderRefusal::homeFolder},
        {profile.substr(0, profile.rfind('\\')), TempFolderRefusal::homeFolder},
        {knownFolder(FOLDERID_Windows), TempFolderRefusal::windowsFolder},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli("--temp-dir " + quoted(c.folder) + " scan");
        EXPECT_EQ(run.exitCode, 2U) << c.folder;
        EXPECT_EQ(run.out, "") << c.folder;
        const std::vector<std::string> expected = {"belmarin-cli: no usable temporary folder (" + c.folder +
                                                   "): " + std::string(refusalText(c.refusal))};
        EXPECT_EQ(linesOf(run.err), expected) << c.folder;
    }
}

// Both Program Files folders, for the 64-bit and the 32-bit program alike: a
// 32-bit program on 64-bit Windows is told "Program Files (x86)" where it
// asks for Program Files.
TEST_F(Cli, BothProgramFilesFoldersAreRefused)
{
    int refused = 0;
    for (const KNOWNFOLDERID *id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64}) {
        const std::string folder = knownFolder(*id);
        if (folder.empty())
            continue;  // 32-bit Windows has no 64-bit folder
        EXPECT_EQ(runCli("--temp-dir " + quoted(folder) + " scan").exitCode, 2U) << folder;
        ++refused;
    }
    EXPECT_GE(refused, 2);
}

// A size budget takes files kept only for their age, oldest first, until
// what is left fits, with the services telling each file's last use; a share
// of the drive is measured against the drive's size.
TEST_F(Cli, SizeBudgetTakesTheOldestFilesUntilWhatIsLeftFits)
{
    // Made one after the other, further apart than the clock's tick: their
    // ages go by their change times, which no call sets back, so the
    // budget's own minimum age is none here.
    const std::string older = scratch.makeFile("tmp/older.txt", 1000);
    ::Sleep(50);
    const std::string middle = scratch.makeFile("tmp/middle.txt", 1000);
    ::Sleep(50);
    const std::string newest = scratch.makeFile("tmp/newest.txt", 1000);

    const CliRun run = runCli("clean --json --older-than 7d --max-size 1500 --max-size-older-than 0");
    const auto json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out << run.err;
    const auto &budget = json["size_budget"];
    EXPECT_EQ(budget.value("files_removed", -1), 2) << run.out;
    EXPECT_EQ(budget.value("bytes_left", -1), 1000) << run.out;
    EXPECT_TRUE(budget.value("met", false)) << run.out;
    EXPECT_FALSE(exists(older));
    EXPECT_FALSE(exists(middle));
    EXPECT_TRUE(exists(newest));

    // The whole drive: nothing more goes, and the limit is the drive's size.
    const CliRun share = runCli("clean --json --older-than 7d --max-size 100%");
    const auto shareJson = nlohmann::json::parse(share.out, nullptr, false);
    ASSERT_FALSE(shareJson.is_discarded()) << share.out << share.err;
    EXPECT_GT(shareJson["size_budget"].value("limit", std::uint64_t{0}), 1000U) << share.out;
    EXPECT_EQ(shareJson["size_budget"].value("files_removed", -1), 0) << share.out;
    EXPECT_TRUE(exists(newest));
}

// An empty folder made a moment ago is about to be used: with a minimum age
// it stays, as on the other systems, and the dry run says so too.
TEST_F(Cli, FolderMadeAMomentAgoIsKeptAsTooYoung)
{
    const std::string fresh = scratch.makeDir("tmp/fresh");
    for (const char *dryRun : {" --dry-run", ""}) {
        const CliRun run = runCli(std::string("clean --json --older-than 1d") + dryRun);
        EXPECT_EQ(run.exitCode, 1U) << dryRun;  // done, something kept
        const auto json = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << run.out;
        EXPECT_EQ(json.value("subfolders_removed", -1), 0) << dryRun;
        ASSERT_EQ(json["kept"].size(), 1U) << run.out;
        EXPECT_EQ(json["kept"][0].value("path", ""), fresh);
        EXPECT_EQ(json["kept"][0].value("reason", ""), "too young");
        EXPECT_TRUE(exists(fresh));
    }
}

// The program as the system loads it, for its resources only.
struct LoadedAsData {
    explicit LoadedAsData(const std::wstring &path)
        : module(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~LoadedAsData()
    {
        if (module)
            ::FreeLibrary(module);
    }
    LoadedAsData(const LoadedAsData &) = delete;
    LoadedAsData &operator=(const LoadedAsData &) = delete;
    HMODULE module;
};

// The string `name` of the version information's first language, from
// version.dll, which the test programs do not link.
std::string versionString(const std::wstring &path, const std::wstring &name)
{
    const HMODULE version = ::LoadLibraryW(L"version.dll");
    if (!version)
        return {};
    const auto call = [&](const char *function) { return reinterpret_cast<void (*)()>(::GetProcAddress(version, function)); };
    const auto sizeOf = reinterpret_cast<DWORD(WINAPI *)(LPCWSTR, LPDWORD)>(call("GetFileVersionInfoSizeW"));
    const auto read = reinterpret_cast<BOOL(WINAPI *)(LPCWSTR, DWORD, DWORD, LPVOID)>(call("GetFileVersionInfoW"));
    const auto query = reinterpret_cast<BOOL(WINAPI *)(LPCVOID, LPCWSTR, LPVOID *, PUINT)>(call("VerQueryValueW"));
    std::string value;
    std::vector<std::uint8_t> data(sizeOf && read && query ? sizeOf(path.c_str(), nullptr) : 0);
    WORD *language = nullptr;
    UINT length = 0;
    if (!data.empty() && read(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) &&
        query(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&language), &length) &&
        length >= 2 * sizeof(WORD)) {
        wchar_t block[64];
        std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", language[0], language[1]);
        wchar_t *text = nullptr;
        if (query(data.data(), (block + name).c_str(), reinterpret_cast<void **>(&text), &length) && length > 0)
            value = toUtf8(std::wstring_view(text, length - 1));
    }
    ::FreeLibrary(version);
    return value;
}

// Run as the user who starts it, on the Windows it was made for, and named
// with its version, as belmarin.exe is.
TEST_F(Cli, ProgramCarriesAManifestAndItsVersion)
{
    std::wstring program = toWide(BELMARIN_CLI);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    {
        const LoadedAsData loaded(program);
        ASSERT_TRUE(loaded.module);
        const HRSRC found = ::FindResourceW(loaded.module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
        ASSERT_TRUE(found) << "no manifest";
        const auto *bytes = static_cast<const char *>(::LockResource(::LoadResource(loaded.module, found)));
        ASSERT_TRUE(bytes);
        const std::string manifest(bytes, ::SizeofResource(loaded.module, found));
        for (const char *part : {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                                 "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
            EXPECT_NE(manifest.find(part), std::string::npos) << part << " in " << manifest;
    }
    // The version the program prints is the one Windows shows.
    const std::vector<std::string> printed = linesOf(runCli("--version").out);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ("belmarin-cli " + versionString(program, L"FileVersion"), printed[0]);
    EXPECT_EQ(versionString(program, L"OriginalFilename"), "belmarin-cli.exe");
    EXPECT_EQ(versionString(program, L"ProductName"), "Belmarin");
}

// Windows tells a console program of logoff and shutdown only when it loads
// no window library (user32, which the shell's and COM's libraries bring):
// belmarin-cli.exe imports none, so those stop a clean as Ctrl-C does.
TEST_F(Cli, ProgramLoadsNoWindowLibrary)
{
    std::wstring program = toWide(BELMARIN_CLI);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    const HMODULE image = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(image);
    // Mapped as an image: its parts lie at their addresses. The low bits of
    // the handle only say how it was loaded.
    const auto *base = reinterpret_cast<const BYTE *>(reinterpret_cast<ULONG_PTR>(image) & ~ULONG_PTR{3});
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> imported;
    for (auto *entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + directory.VirtualAddress);
         directory.VirtualAddress != 0 && entry->Name != 0; ++entry) {
        std::string name(reinterpret_cast<const char *>(base + entry->Name));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        imported.push_back(name);
    }
    ::FreeLibrary(image);
    ASSERT_NE(std::find(imported.begin(), imported.end(), "kernel32.dll"), imported.end()) << "imports not read";
    for (const char *window : {"user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll", "comctl32.dll"})
        EXPECT_EQ(std::find(imported.begin(), imported.end(), window), imported.end()) << window;
}

// On a console, names outside the ANSI code page show as they are, in the
// errors as in the output: the console shows what a pipe gets.
TEST_F(Cli, ConsoleShowsNamesAsTheyAre)
{
    const TestConsole console;
    if (!console)
        GTEST_SKIP() << "no console to read back: Wine makes one only where it has a display (xvfb-run gives one)";
    const std::string given = scratch.makeDir("José-временный");
    scratch.makeFile("José-временный/файл.txt", 3);
    const struct {
        const char *name;
        std::string arguments;
    } cases[] = {
        {"an error", "--temp-dir " + quoted(scratch / "José-нет") + " scan"},
        {"a report", "--temp-dir " + quoted(given) + " clean --dry-run --verbose"},
    };
    for (const auto &c : cases) {
        const CliRun piped = runCli(c.arguments);
        ASSERT_FALSE(piped.err.empty() && piped.out.empty()) << c.name;
        console.clear();
        const CliRun shown = runCli(c.arguments, console.buffer());
        EXPECT_EQ(shown.exitCode, piped.exitCode) << c.name;
        EXPECT_EQ(console.lines(), linesOf(piped.err + piped.out)) << c.name;
    }
}

}  // namespace
}  // namespace belmarin::test
