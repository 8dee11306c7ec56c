// Which folder the Windows services take as the temporary folder: drives,
// system folders, a given folder, other accounts. What every system shares is
// in tests/contract/TempPathContract.cpp.
#include "platform/win32/Win32KnownFolders.h"
#include "platform/win32/Win32TempRoot.h"
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

#include <algorithm>
#include <vector>

namespace belmarin::test {
namespace {

TEST(TempPath, RefusesADrivesRootAndAPathTooLong)
{
    ScratchDir scratch;
    const std::string folder = scratch.makeDir("tmp");
    const struct {
        std::string configured;
        std::string expected;
    } cases[] = {
        {"C:\\", ""},
        {folder + "\\" + std::string(300, 'x'), ""},
    };
    for (const auto &c : cases) {
        ScopedTmpdir tmpdir(c.configured);
        Win32OsServices os;
        EXPECT_EQ(os.tempPath(), c.expected) << c.configured;
    }
}

// The folder above `folder`, without a trailing separator.
std::string parentOf(std::string folder)
{
    while (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    const std::size_t separator = folder.rfind('\\');
    return folder.substr(0, separator < 3 ? 3 : separator);
}

// Each refusal tells why, in the words the other systems use where they
// apply.
TEST(TempPath, RefusalSaysWhy)
{
    ScratchDir scratch;
    const std::string folder = scratch.makeDir("tmp");
    const std::string file = scratch.makeFile("a-file");
    const struct {
        std::string configured;
        TempFolderRefusal refusal;
    } cases[] = {
        {folder, TempFolderRefusal::none},
        {"C:\\", TempFolderRefusal::systemRoot},
        {"C:", TempFolderRefusal::notAbsolute},
        {"relative\\tmp", TempFolderRefusal::notAbsolute},
        {scratch / "missing", TempFolderRefusal::missing},
        {scratch / "missing\\below", TempFolderRefusal::missing},
        {file + "\\below", TempFolderRefusal::missing},
        {folder + "\\" + std::string(300, 'x'), TempFolderRefusal::missing},
        {file, TempFolderRefusal::notAFolder},
        {knownFolder(FOLDERID_Profile), TempFolderRefusal::homeFolder},
        {parentOf(knownFolder(FOLDERID_Profile)), TempFolderRefusal::homeFolder},
    };
    for (const auto &c : cases) {
        Win32OsServices os(c.configured);
        EXPECT_EQ(os.tempFolderRefusal(), c.refusal) << c.configured;
        EXPECT_EQ(os.tempPath().empty(), c.refusal != TempFolderRefusal::none) << c.configured;
    }
}

// A folder on another computer is refused before it is opened, however it
// is named: its owners are that computer's accounts, and a share that does
// not answer would hold the start up.
TEST(TempPath, RefusesAFolderOnAnotherComputer)
{
    for (const std::string configured :
         {"\\\\server\\share\\tmp", "\\\\server\\share", "//server/share/tmp", "\\\\?\\UNC\\server\\share\\tmp"}) {
        Win32OsServices os(configured);
        EXPECT_EQ(os.tempFolderRefusal(), TempFolderRefusal::networkFolder) << configured;
        EXPECT_EQ(os.tempPath(), "") << configured;
    }
}

TEST(TempPath, RefusesADriveMappedToAShare)
{
    SKIP_UNDER_WINE("a drive mapped to a share: Wine's drives are Linux folders");
    std::string mapped;
    const DWORD drives = ::GetLogicalDrives();
    for (int letter = 0; letter < 26 && mapped.empty(); ++letter) {
        const std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
        if ((drives & (1U << letter)) && ::GetDriveTypeW(toWide(root).c_str()) == DRIVE_REMOTE)
            mapped = root;
    }
    if (mapped.empty())
        GTEST_SKIP() << "no drive of this machine is mapped to a share";
    Win32OsServices os(mapped + "tmp");
    EXPECT_EQ(os.tempFolderRefusal(), TempFolderRefusal::networkFolder) << mapped;
}

// The folders read from the registry and the token, without the shell, are
// the ones the shell itself names.
TEST(TempPath, KnownFoldersAreTheShells)
{
    const auto sameFolder = [](const std::string &a, const std::wstring &b) {
        return ::CompareStringOrdinal(toWide(a).c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
    };
    EXPECT_PRED2(sameFolder, knownFolder(FOLDERID_Profile), profileFolder());
    EXPECT_PRED2(sameFolder, knownFolder(FOLDERID_RoamingAppData), roamingAppDataFolder());
    const std::vector<std::wstring> own = windowsOwnFolders();
    for (const KNOWNFOLDERID *id : {&FOLDERID_Windows, &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
                                    &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramData}) {
        const std::string shells = knownFolder(*id);
        if (shells.empty())
            continue;  // none on this system, as Program Files x64 on 32-bit Windows
        EXPECT_TRUE(std::any_of(own.begin(), own.end(), [&](const std::wstring &folder) {
            return sameFolder(shells, folder);
        })) << shells;
    }
}

// The variable `name` of the environment, in UTF-8; empty when it is unset.
std::string environmentValue(const wchar_t *name)
{
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return toUtf8(value);
}

std::string upperCase(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// GetTempPathW falls back to the Windows folder; a wrong TMP may name the
// profile or a folder above it. Each is refused however it is spelt.
TEST(TempPath, RefusesSystemFoldersTheProfileAndEveryFolderHoldingThem)
{
    const std::string profile = knownFolder(FOLDERID_Profile);
    const std::string windows = knownFolder(FOLDERID_Windows);
    ASSERT_FALSE(profile.empty());
    ASSERT_FALSE(windows.empty());
    std::vector<std::string> refused = {
        profile,
        profile + "\\",
        upperCase(profile),
        parentOf(profile),
        windows,
        upperCase(windows) + "\\",
        knownFolder(FOLDERID_ProgramFiles),
        knownFolder(FOLDERID_ProgramFilesX86),
        knownFolder(FOLDERID_ProgramData),
    };
    // A 32-bit program on 64-bit Windows has "Program Files (x86)" for
    // FOLDERID_ProgramFiles: the 64-bit folder is refused too, as it is
    // named for any program. 32-bit Windows names none.
    for (const std::string &folder : {knownFolder(FOLDERID_ProgramFilesX64), environmentValue(L"ProgramW6432")})
        if (!folder.empty())
            refused.push_back(folder);
    for (const std::string &folder : refused) {
        ScopedTmpdir tmpdir(folder);
        Win32OsServices os;
        EXPECT_EQ(os.tempPath(), "") << folder;
        EXPECT_NE(os.tempFolderRefusal(), TempFolderRefusal::none) << folder;
    }
}

// --temp-dir names the folder itself: TMP, or what Windows gives SYSTEM, does
// not count then. The same folders are refused as given.
TEST(TempPath, GivenFolderIsUsedAsGiven)
{
    ScratchDir scratch;
    const std::string fromEnvironment = scratch.makeDir("environment");
    const std::string given = scratch.makeDir("临时");
    ScopedTmpdir tmpdir(fromEnvironment);
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {given, given},
        {given + "\\", given + "\\"},
        {scratch.path() + "/临时", given},
        {knownFolder(FOLDERID_Profile), ""},
        {scratch / "missing", ""},
        {"", fromEnvironment + "\\"},  // none given
    };
    for (const auto &c : cases) {
        Win32OsServices os(c.given.empty() ? std::nullopt : std::optional(c.given));
        EXPECT_EQ(os.tempPath(), c.expected) << c.given;
    }
}

// Run as SYSTEM (a scheduled task, for one) Windows gives its own folder and
// ignores TMP; a given folder still wins.
TEST(TempPath, AsSystemAGivenFolderStillWins)
{
    SKIP_UNDER_WINE("an account other than the one running Wine");
    BYTE system[SECURITY_MAX_SID_SIZE];
    DWORD length = sizeof system;
    ASSERT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &length));
    BOOL isSystem = FALSE;
    ASSERT_TRUE(::CheckTokenMembership(nullptr, system, &isSystem));
    if (!isSystem)
        GTEST_SKIP() << "needs to run as SYSTEM (psexec -s)";
    ScratchDir scratch;
    const std::string given = scratch.makeDir("given");
    ScopedTmpdir tmpdir(scratch.makeDir("environment"));
    EXPECT_NE(Win32OsServices().tempPath(), scratch / "environment\\");
    EXPECT_EQ(Win32OsServices(given).tempPath(), given);
}

// A folder another account made could be a trap laid for this one.
TEST(TempPath, RefusesAFolderAnotherAccountOwns)
{
    SKIP_UNDER_WINE("owners: its tests run as root, where access control does not apply");
    ScratchDir scratch;
    const std::string theirs = scratch.makeDir("theirs");
    if (!giveToAnotherAccount(theirs))
        GTEST_SKIP() << "needs an elevated administrator, to give the folder away";
    ScopedTmpdir tmpdir(theirs);
    EXPECT_EQ(Win32OsServices().tempPath(), "");
}

}  // namespace
}  // namespace belmarin::test
