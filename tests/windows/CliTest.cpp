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

class Cli : public TempFolderTest {
protected:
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

}  // namespace
}  // namespace belmarin::test
