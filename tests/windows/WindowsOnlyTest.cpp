// What only a real Windows shows: other accounts' entries, running programs,
// mounted volumes, entries another program is deleting, and placeholders of
// data kept elsewhere. Each keeps its entry and says why. Under Wine the
// tests that need Windows skip and say so.
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

namespace belmarin::test {
namespace {

class WindowsOnly : public TempFolderTest {};

TEST_F(WindowsOnly, AnotherAccountsEntriesAreKept)
{
    // The skip reason is printed under Wine.
    SKIP_UNDER_WINE("owners: its tests run as root, where access control does not apply");
    const std::string file = scratch.makeFile("tmp/theirs.txt", 4);
    const std::string folder = scratch.makeDir("tmp/their-folder");
    // Giving entries to another account needs rights that a normal account lacks, so the test
    // skips instead of failing.
    if (!giveToAnotherAccount(file) || !giveToAnotherAccount(folder))
        GTEST_SKIP() << "needs an elevated administrator, to give the entries away";
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    // Both the file and the folder are reported as not owned, and both must still exist
    // afterwards.
    EXPECT_EQ(deletes->deleteFile(file), Removal::keptFor(KeepReason::notOwned));
    EXPECT_EQ(deletes->removeFolder(folder), Removal::keptFor(KeepReason::notOwned));
    EXPECT_TRUE(exists(file));
    EXPECT_TRUE(exists(folder));
}

TEST_F(WindowsOnly, JunctionAnotherAccountPlantedOnTheWayIsRefused)
{
    SKIP_UNDER_WINE("junctions or owners");
    const std::string junction = scratch.makeDir("planted");
    // The junction leads to the temporary folder but belongs to another account; TMP is then
    // pointed at it.
    if (!makeJunction(junction, root) || !giveToAnotherAccount(junction))
        GTEST_SKIP() << "needs an elevated administrator, to give the junction away";
    ScopedTmpdir tmpdir(junction);
    // tempPath refuses the junction and yields no path.
    EXPECT_EQ(Win32OsServices().tempPath(), "");
}

TEST_F(WindowsOnly, RunningProgramIsInUse)
{
    SKIP_UNDER_WINE("a running program's image: Wine maps it as any Linux file");
    const std::string program = in("running.exe");
    // A copy of the system's ping.exe runs from inside the temporary folder. With -n 60 it keeps
    // running for about a minute, so its image stays mapped while the deletes are tried.
    const std::string ping = knownFolder(FOLDERID_System) + "\\ping.exe";
    ASSERT_TRUE(::CopyFileW(toWide(ping).c_str(), withLongPathPrefix(toWide(program)).c_str(), TRUE));
    std::wstring commandLine = L"\"" + toWide(program) + L"\" -n 60 127.0.0.1";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &startup, &process));
    const UniqueHandle child(process.hProcess);
    const UniqueHandle thread(process.hThread);
    // Both a dry run and a real run must report the running image as in use.
    for (const bool dryRun : {true, false}) {
        const auto deletes = os.prepareDeletes({std::chrono::seconds(0), dryRun});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->deleteFile(program), Removal::keptFor(KeepReason::inUse)) << dryRun;
    }
    EXPECT_TRUE(exists(program));
    ::TerminateProcess(child.get(), 0);
    ::WaitForSingleObject(child.get(), INFINITE);
}

TEST_F(WindowsOnly, MountedVolumeStays)
{
    SKIP_UNDER_WINE("mounted folders");
    // SetVolumeMountPointW wants the folder with a trailing backslash.
    const std::string mount = scratch.makeDir("tmp/mounted") + "\\";
    wchar_t volume[MAX_PATH] = {};
    // The first three characters of the Windows folder are the system drive's root, such as C:\.
    const std::wstring systemDrive = toWide(knownFolder(FOLDERID_Windows).substr(0, 3));
    if (!::GetVolumeNameForVolumeMountPointW(systemDrive.c_str(), volume, MAX_PATH) ||
        !::SetVolumeMountPointW(toWide(mount).c_str(), volume))
        GTEST_SKIP() << "needs an elevated administrator, to mount a volume";
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    // The mount point is kept, not entered, so nothing on the system volume is touched.
    EXPECT_EQ(deletes->removeFolder(in("mounted")), Removal::keptFor(KeepReason::mountPoint));
    EXPECT_TRUE(exists(in("mounted")));
    // The volume is unmounted so the scratch folder can be removed without reaching into it.
    EXPECT_TRUE(::DeleteVolumeMountPointW(toWide(mount).c_str()));
}

TEST_F(WindowsOnly, EntryAnotherProgramIsDeletingIsReported)
{
    SKIP_UNDER_WINE("an entry being deleted: Wine opens it as any other, so it is kept as in use");
    const std::string file = scratch.makeFile("tmp/going", 3);
    // The file is opened with delete access and full sharing, as another program would open it.
    const UniqueHandle deleter(::CreateFileW(withLongPathPrefix(toWide(file)).c_str(), DELETE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(deleter);
    // The classic delete: the name stays until the handle closes.
    FILE_DISPOSITION_INFO disposition{TRUE};
    ASSERT_TRUE(::SetFileInformationByHandle(deleter.get(), FileDispositionInfo, &disposition, sizeof disposition));
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(file), Removal::keptFor(KeepReason::deletePending));
}

TEST_F(WindowsOnly, OfflineDataIsNeverOpenedNorDeleted)
{
    // No Wine skip here: the test runs wherever the volume keeps the offline attribute, and skips
    // otherwise.
    const std::string file = scratch.makeFile("tmp/offline", 5);
    ASSERT_TRUE(setAttributes(file, FILE_ATTRIBUTE_OFFLINE));
    // The attribute is read back after setting it, because a volume may drop it without an error.
    if (!(attributesOf(file) & FILE_ATTRIBUTE_OFFLINE))
        GTEST_SKIP() << "this volume does not keep the offline attribute";
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(file), Removal::keptFor(KeepReason::placeholder));
    EXPECT_TRUE(exists(file));
}

}  // namespace
}  // namespace belmarin::test
