// Deleting files and removing folders on Windows's own ground: attributes,
// sharing modes, the four file times, junctions and paths past MAX_PATH.
// What every system shares is in tests/contract/DeleteContract.cpp.
#include "tests/support/EnumerateListing.h"
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace belmarin::test {
namespace {

using Maker = std::function<void(const std::string &relative)>;

class Delete : public TempFolderTest {
protected:
    Maker file(std::uint64_t size, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE)
    {
        return [this, size, attributes](const std::string &relative) {
            ASSERT_TRUE(setAttributes(scratch.makeFile("tmp/" + relative, size), attributes));
        };
    }
};

TEST_F(Delete, DeletesFilesWhateverTheirAttributes)
{
    const struct {
        const char *name;
        Maker make;
        std::optional<std::uint64_t> result;
        KeepReason kept;
    } cases[] = {
        {"hidden", file(3, FILE_ATTRIBUTE_HIDDEN), 3, KeepReason::none},
        {"system", file(4, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN), 4, KeepReason::none},
        {"everything", file(9, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 9,
         KeepReason::none},
    };
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        c.make(c.name);
        EXPECT_EQ(deletes->deleteFile(path), (Removal{c.result, c.kept})) << c.name;
        EXPECT_EQ(exists(path), !c.result) << c.name;
    }
}

TEST_F(Delete, KeptFileKeepsItsAttributes)
{
    constexpr DWORD marked = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const std::string held = scratch.makeFile("tmp/held", 10);
    const std::string young = scratch.makeFile("tmp/young", 11);
    for (const std::string &path : {held, young})
        ASSERT_TRUE(setAttributes(path, marked));
    const UniqueHandle holder = holdOpen(held, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);

    const struct {
        std::string path;
        std::chrono::seconds minimumAge;
        KeepReason reason;
    } cases[] = {{held, std::chrono::seconds(0), KeepReason::inUse}, {young, std::chrono::hours(1), KeepReason::tooYoung}};
    for (const auto &[path, minimumAge, reason] : cases) {
        const auto deletes = os.prepareDeletes({minimumAge, false});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(reason)) << path;
        EXPECT_EQ(attributesOf(path) & marked, marked) << path;
    }
}

TEST_F(Delete, FileHeldOpenIsInUseUntilItIsClosed)
{
    const struct {
        DWORD share;
    } cases[] = {
        {0},
        {FILE_SHARE_READ},
        {FILE_SHARE_READ | FILE_SHARE_WRITE},
        // Even a holder that lets others delete it is using it.
        {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const auto &c : cases) {
        const std::string path = scratch.makeFile("tmp/held-" + std::to_string(c.share), 16);
        UniqueHandle holder = holdOpen(path, c.share);
        ASSERT_TRUE(holder);
        const auto deletes = os.prepareDeletes();
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(KeepReason::inUse)) << c.share;
        EXPECT_TRUE(exists(path)) << c.share;

        holder.reset();
        EXPECT_EQ(deletes->deleteFile(path).freed, 16U) << c.share;
        EXPECT_FALSE(exists(path)) << c.share;
    }
}

// Sets the entry's four times, a file's or a folder's: each one is two hours
// ago, or now.
bool setTimes(const std::string &path, bool oldCreation, bool oldWrite, bool oldAccess, bool oldChange)
{
    const UniqueHandle file(::CreateFileW(withLongPathPrefix(toWide(path)).c_str(), FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    LARGE_INTEGER now{};
    now.LowPart = nowTime.dwLowDateTime;
    now.HighPart = static_cast<LONG>(nowTime.dwHighDateTime);
    LARGE_INTEGER old = now;
    old.QuadPart -= 2 * 3600 * 10'000'000LL;
    FILE_BASIC_INFO basic{};
    basic.CreationTime = oldCreation ? old : now;
    basic.LastWriteTime = oldWrite ? old : now;
    basic.LastAccessTime = oldAccess ? old : now;
    basic.ChangeTime = oldChange ? old : now;
    return file && ::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
}

// The age is the newest of the write, change and creation times; the last
// access time, which NTFS updates late or never, does not count.
TEST_F(Delete, AgeIsTheNewestOfWriteChangeAndCreation)
{
    const struct {
        const char *name;
        bool oldCreation, oldWrite, oldAccess, oldChange;
        bool tooYoung;
    } cases[] = {
        {"made", false, true, true, true, true},
        {"written", true, false, true, true, true},
        {"changed", true, true, true, false, true},
        {"read", true, true, false, true, false},
        {"old", true, true, true, true, false},
    };
    const auto deletes = os.prepareDeletes({std::chrono::hours(1), false});
    ASSERT_TRUE(deletes);
    for (const auto &c : cases) {
        const std::string path = scratch.makeFile(std::string("tmp/") + c.name, 2);
        ASSERT_TRUE(setTimes(path, c.oldCreation, c.oldWrite, c.oldAccess, c.oldChange)) << c.name;
        // Wine gives the Linux change time, which no program can set back.
        if (!c.tooYoung && underWine())
            continue;
        EXPECT_EQ(deletes->deleteFile(path), c.tooYoung ? Removal::keptFor(KeepReason::tooYoung) : Removal::went(2))
            << c.name;
        EXPECT_EQ(exists(path), c.tooYoung) << c.name;
    }

    // An age past the calendar's start keeps everything.
    const std::string old = scratch.makeFile("tmp/oldest", 1);
    ASSERT_TRUE(setTimes(old, true, true, true, true));
    const auto patient = os.prepareDeletes({std::chrono::seconds(INT64_MAX / 2), false});
    ASSERT_TRUE(patient);
    EXPECT_EQ(patient->deleteFile(old), Removal::keptFor(KeepReason::tooYoung));
}

// A folder is as young as its last change, however empty: one made a moment
// ago is about to be used. Its age is given only when nothing else keeps it,
// and a dry run judges it as the clean does.
TEST_F(Delete, FolderMadeAMomentAgoIsKeptAsTooYoung)
{
    const struct {
        const char *name;
        std::chrono::seconds minimumAge;
        bool holdsAFile;
        bool dryRun;
        Removal expected;
    } cases[] = {
        {"empty", std::chrono::hours(1), false, false, Removal::keptFor(KeepReason::tooYoung)},
        {"holding", std::chrono::hours(1), true, false, Removal::leftAlone()},
        {"any-age", std::chrono::seconds(0), false, false, Removal::went(0)},
        {"dry-run", std::chrono::hours(1), false, true, Removal::keptFor(KeepReason::tooYoung)},
    };
    for (const auto &c : cases) {
        const std::string folder = scratch.makeDir(std::string("tmp/") + c.name);
        if (c.holdsAFile)
            scratch.makeFile(std::string("tmp/") + c.name + "/file", 1);
        const auto deletes = os.prepareDeletes({c.minimumAge, c.dryRun});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->removeFolder(folder), c.expected) << c.name;
        EXPECT_EQ(exists(folder), !c.expected) << c.name;
    }
}

// Deleting an entry changes the folder that held it: the clean's own changes
// do not make a folder young, anyone else's do.
TEST_F(Delete, FolderEmptiedByTheCleanKeepsItsAge)
{
    if (underWine())
        GTEST_SKIP() << "runs on Windows only: Wine gives the Linux change time, which no program can set back";
    const struct {
        const char *name;
        bool changedByAnother;
        Removal expected;
    } cases[] = {
        {"emptied", false, Removal::went(0)},
        {"changed-since", true, Removal::keptFor(KeepReason::tooYoung)},
    };
    for (const auto &c : cases) {
        const std::string folder = scratch.makeDir(std::string("tmp/") + c.name);
        const std::string file = scratch.makeFile(std::string("tmp/") + c.name + "/old.txt", 3);
        ASSERT_TRUE(setTimes(file, true, true, true, true)) << c.name;
        ASSERT_TRUE(setTimes(folder, true, true, true, true)) << c.name;
        const auto deletes = os.prepareDeletes({std::chrono::hours(1), false});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(deletes->deleteFile(file), Removal::went(3)) << c.name;
        if (c.changedByAnother) {
            const std::string passing = scratch.makeFile(std::string("tmp/") + c.name + "/passing", 1);
            ASSERT_TRUE(::DeleteFileW(withLongPathPrefix(toWide(passing)).c_str())) << c.name;
        }
        EXPECT_EQ(deletes->removeFolder(folder), c.expected) << c.name;
        EXPECT_EQ(exists(folder), !c.expected) << c.name;
    }
}

// A dry run promises the folders the clean would remove: those empty now,
// and those holding only what the dry run would delete. It changes nothing
// and marks nothing for deletion.
TEST_F(Delete, DryRunPromisesTheFoldersTheCleanWouldRemove)
{
    const std::string empty = scratch.makeDir("tmp/empty");
    const std::string file = scratch.makeFile("tmp/outer/inner/file", 4);
    const std::string inner = in("outer/inner");
    const std::string outer = in("outer");
    const std::string held = scratch.makeFile("tmp/busy/held", 5);
    const UniqueHandle holder = holdOpen(held);
    const std::string working = scratch.makeDir("tmp/working");
    const UniqueHandle workingHolder = holdOpen(working, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(holder && workingHolder);

    const auto dryRun = os.prepareDeletes({std::chrono::seconds(0), true});
    ASSERT_TRUE(dryRun);
    EXPECT_EQ(dryRun->deleteFile(file), Removal::went(4));
    EXPECT_EQ(dryRun->deleteFile(held), Removal::keptFor(KeepReason::inUse));
    const struct {
        std::string folder;
        Removal expected;
    } cases[] = {
        {empty, Removal::went(0)},
        {inner, Removal::went(0)},  // its file would be gone
        {outer, Removal::went(0)},  // and the folder inside it
        {in("busy"), Removal::leftAlone()},
        {working, Removal::keptFor(KeepReason::inUse)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dryRun->removeFolder(c.folder), c.expected) << c.folder;
    for (const std::string &path : {empty, file, inner, outer, held, working})
        EXPECT_TRUE(exists(path)) << path;

    // Nothing was left marked: the real clean finds every entry as it was.
    const auto clean = os.prepareDeletes({std::chrono::seconds(0), false});
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->deleteFile(file), Removal::went(4));
    for (const std::string &folder : {empty, inner, outer})
        EXPECT_EQ(clean->removeFolder(folder), Removal::went(0)) << folder;
}

// Services whose one pause, made while another program holds an entry for
// a moment, lets `duringPause` change the entry between the look and the
// open that deletes.
class ChangedWhileWaiting : public Win32OsServices {
public:
    using Win32OsServices::Win32OsServices;
    std::function<void()> duringPause;
    void pause(std::chrono::milliseconds) override
    {
        if (duringPause)
            std::exchange(duringPause, nullptr)();
    }
};

// An entry old when it was looked at but written before the open that
// deletes it is judged again there, and stays as too young.
TEST_F(Delete, EntryWrittenAfterItWasJudgedIsKeptAsTooYoung)
{
    const std::string file = scratch.makeFile("tmp/file", 7);
    const std::string folder = scratch.makeDir("tmp/folder");
    // Wine's change time cannot be set back: the entries grow old instead.
    constexpr auto minimumAge = std::chrono::seconds(2);
    ::Sleep(2500);
    ChangedWhileWaiting services(root);
    std::unique_ptr<Deletes> deletes;
    const struct {
        std::string path;
        std::function<void()> write;
        std::function<Removal()> clean;
    } cases[] = {
        {file,
         [&] {
             const UniqueHandle writer(::CreateFileW(withLongPathPrefix(toWide(file)).c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
             DWORD written = 0;
             ASSERT_TRUE(writer && ::WriteFile(writer.get(), "new", 3, &written, nullptr));
         },
         [&] { return deletes->deleteFile(file); }},
        {folder,
         [&] {
             const std::string passing = scratch.makeFile("tmp/folder/passing", 1);
             ASSERT_TRUE(::DeleteFileW(withLongPathPrefix(toWide(passing)).c_str()));
         },
         [&] { return deletes->removeFolder(folder); }},
    };
    for (const auto &c : cases) {
        // Held, sharing everything, as a scanner holds a file for a moment.
        UniqueHandle holder = holdOpen(c.path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_TRUE(holder) << c.path;
        services.duringPause = [&] {
            c.write();
            holder.reset();
        };
        deletes = services.prepareDeletes({minimumAge, false});
        ASSERT_TRUE(deletes);
        EXPECT_EQ(c.clean(), Removal::keptFor(KeepReason::tooYoung)) << c.path;
        EXPECT_FALSE(services.duringPause) << "the entry was never held: " << c.path;
        EXPECT_TRUE(exists(c.path)) << c.path;
    }
}

// A file's bytes are freed with its last name: a dry run promises them as
// the clean then frees them, whichever name goes last.
TEST_F(Delete, HardLinksFreeTheirBytesWithTheLastName)
{
    const std::string first = scratch.makeFile("tmp/first", 1000);
    const std::string second = in("second");
    ASSERT_TRUE(::CreateHardLinkW(withLongPathPrefix(toWide(second)).c_str(),
                                  withLongPathPrefix(toWide(first)).c_str(), nullptr));
    const std::string folder = scratch.makeDir("tmp/links");
    const std::string inside = in("links/third");
    ASSERT_TRUE(::CreateHardLinkW(withLongPathPrefix(toWide(inside)).c_str(),
                                  withLongPathPrefix(toWide(first)).c_str(), nullptr));
    for (const bool dryRun : {true, false}) {
        const auto deletes = os.prepareDeletes({std::chrono::seconds(0), dryRun});
        ASSERT_TRUE(deletes);
        // While one name stays, its folder holds the data still.
        EXPECT_EQ(deletes->deleteFile(inside), Removal::went(0)) << dryRun;
        EXPECT_EQ(deletes->removeFolder(folder), Removal::went(0)) << dryRun;
        EXPECT_EQ(deletes->deleteFile(first), Removal::went(0)) << dryRun;
        EXPECT_EQ(deletes->deleteFile(second), Removal::went(1000)) << dryRun;
        EXPECT_EQ(exists(second), dryRun);
        EXPECT_EQ(exists(folder), dryRun);
    }
}

// A dry run judges a folder by the names in it that would go: one that
// holds a name of a file whose other name stays elsewhere would be empty,
// one that holds a name that stays would not.
TEST_F(Delete, DryRunJudgesAFolderByTheNamesThatWouldGo)
{
    const struct {
        const char *folder;
        const char *otherName;  // the file's other name, which the dry run never deletes
        Removal expected;
    } cases[] = {
        {"other-name-elsewhere", "kept-elsewhere", Removal::went(0)},
        {"other-name-inside", "other-name-inside/kept-inside", Removal::leftAlone()},
    };
    const auto deletes = os.prepareDeletes({std::chrono::seconds(0), true});
    ASSERT_TRUE(deletes);
    for (const auto &c : cases) {
        const std::string folder = scratch.makeDir(std::string("tmp/") + c.folder);
        const std::string going = scratch.makeFile(std::string("tmp/") + c.folder + "/going", 2);
        ASSERT_TRUE(::CreateHardLinkW(withLongPathPrefix(toWide(in(c.otherName))).c_str(),
                                      withLongPathPrefix(toWide(going)).c_str(), nullptr));
        EXPECT_EQ(deletes->deleteFile(going), Removal::went(0)) << c.folder;
        EXPECT_EQ(deletes->removeFolder(folder), c.expected) << c.folder;
    }
}

TEST_F(Delete, FolderHeldOpenIsInUseUntilItIsClosed)
{
    const std::string path = scratch.makeDir("tmp/working");
    // As a program whose working folder it is holds it.
    UniqueHandle holder = holdOpen(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(holder);
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->removeFolder(path), Removal::keptFor(KeepReason::inUse));
    EXPECT_TRUE(exists(path));
    holder.reset();
    EXPECT_TRUE(deletes->removeFolder(path));
    EXPECT_FALSE(exists(path));
}

TEST_F(Delete, PathsPastMaxPathWork)
{
    std::string relative;
    for (int level = 0; level < 6; ++level)
        relative += std::string(50, static_cast<char>('a' + level)) + "/";
    const std::string file = scratch.makeFile("tmp/" + relative + "deep.txt", 6);
    const std::string locked = scratch.makeFile("tmp/" + relative + "locked.txt", 3);
    ASSERT_GT(file.size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_TRUE(setAttributes(locked, FILE_ATTRIBUTE_READONLY));

    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_EQ(deletes->deleteFile(file).freed, 6U);
    EXPECT_EQ(deletes->deleteFile(locked).freed, 3U);
    std::string folder = file.substr(0, file.rfind('\\'));
    while (folder != root) {
        EXPECT_TRUE(deletes->removeFolder(folder)) << folder;
        folder = folder.substr(0, folder.rfind('\\'));
    }
    EXPECT_FALSE(exists(in(relative.substr(0, 50))));
}

TEST_F(Delete, JunctionIsNeverEnteredAndGoesAsALink)
{
    const std::string farFile = scratch.makeFile("outside/farFile.txt", 9);
    ASSERT_TRUE(setAttributes(farFile, FILE_ATTRIBUTE_READONLY));
    const std::string junction = scratch.makeDir("tmp/junction");
    if (!makeJunction(junction, outside))
        GTEST_SKIP() << "this system cannot make junctions (Wine 8 answers FSCTL_SET_REPARSE_POINT as not supported)";

    bool listed = false;
    enumeratePath(os, root + "\\", "*", kAllAttributes, [&](const DirEntry &entry) {
        if (entry.name == "junction") {
            listed = true;
            EXPECT_TRUE(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            EXPECT_NE(entry.attributes, std::uint32_t{faDirectory});  // the finder counts it as a file
        }
    });
    EXPECT_TRUE(listed);
    enumeratePathSubfolders(os, root + "\\", [&](std::string_view name) { EXPECT_NE(name, "junction"); });
    int inside = 0;
    enumeratePath(os, junction + "\\", "*", kAllAttributes, [&](const DirEntry &) { ++inside; });
    enumeratePathSubfolders(os, junction + "\\", [&](std::string_view) { ++inside; });
    EXPECT_EQ(inside, 0);

    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_FALSE(deletes->deleteFile(junction + "\\farFile.txt"));
    EXPECT_FALSE(deletes->deleteFile(junction));
    EXPECT_TRUE(deletes->removeFolder(junction));
    EXPECT_FALSE(exists(junction));
    EXPECT_TRUE(exists(farFile));
    EXPECT_TRUE(attributesOf(farFile) & FILE_ATTRIBUTE_READONLY);
}

}  // namespace
}  // namespace belmarin::test
