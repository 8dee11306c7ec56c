// Which folder the Linux services take as the temporary folder (links,
// system file systems, home folders, owners), and that a folder moved or
// replaced by a link is not followed. What every system shares is in
// tests/contract/TempPathContract.cpp.
#include "platform/linux/TempRoot.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/ScopedVariable.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace belmarin::test {
namespace {

TEST(TempPath, LinksAndSpellingsOfTheRootDirectory)
{
    ScratchDir scratch;
    const std::string folder = scratch.makeDir("tmp");
    ASSERT_EQ(::symlink(folder.c_str(), (scratch / "link").c_str()), 0);
    ASSERT_EQ(::symlink("/", (scratch / "root-link").c_str()), 0);
    // Climbs from the scratch folder up to the root directory.
    std::string upToRoot = scratch.path();
    for (char c : scratch.path())
        if (c == '/')
            upToRoot += "/..";
    const struct {
        std::string configured;
        std::string expected;
    } cases[] = {
        {scratch / "link", scratch / "link"},
        {"relative/folder", ""},
        {"//", ""},
        {"/.", ""},
        {upToRoot, ""},
        {scratch / "root-link", ""},
    };
    for (const auto &c : cases) {
        ScopedTmpdir tmpdir(c.configured);
        LinuxOsServices os;
        EXPECT_EQ(os.tempPath(), c.expected) << c.configured;
    }
}

std::string tempPathWith(const std::string &configured)
{
    ScopedTmpdir tmpdir(configured);
    LinuxOsServices os;
    return os.tempPath();
}

// The kernel's and the devices' file systems, the home folder and every folder
// above it: none is a temporary folder, whoever asks.
TEST(TempPath, NeitherSystemFileSystemsNorTheHomeFolder)
{
    ScratchDir scratch;
    const std::string home = scratch.makeDir("home/user");
    const std::string below = scratch.makeDir("home/user/tmp");
    const ScopedVariable scopedHome("HOME", home);
    const struct {
        std::string configured;
        bool usable;
    } cases[] = {
        {"/proc", false},
        {"/proc/self", false},
        {"/sys", false},
        {"/sys/fs/cgroup/unified", false},
        {"/sys/fs/cgroup/memory", false},
        {"/sys/kernel/security", false},
        {"/sys/kernel/debug", false},
        {"/sys/kernel/tracing", false},
        {"/sys/fs/bpf", false},
        {"/sys/kernel/config", false},
        {"/sys/firmware/efi/efivars", false},
        {"/dev", false},
        {"/dev/pts", false},
        {"/dev/mqueue", false},
        {home, false},
        {home + "/", false},
        {scratch / "home", false},
        {scratch.path(), false},
        {below, true},
    };
    int checked = 0;
    for (const auto &c : cases) {
        struct stat status {};
        // A file system this machine lacks proves nothing either way.
        if (::stat(c.configured.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        ++checked;
        EXPECT_EQ(tempPathWith(c.configured), c.usable ? c.configured : "") << c.configured;
    }
    EXPECT_GE(checked, 8);
}

// The account's home counts as much as HOME.
TEST(TempPath, NotTheAccountsHomeEither)
{
    const struct passwd *account = ::getpwuid(::geteuid());
    if (!account || !account->pw_dir || ::access(account->pw_dir, X_OK) != 0)
        GTEST_SKIP() << "this account has no home folder here";
    ScratchDir scratch;
    const ScopedVariable scopedHome("HOME", scratch.path());
    EXPECT_EQ(tempPathWith(account->pw_dir), "");
}

// A link planted by another user in a shared folder could lead anywhere: the
// folder and every link on the way must be the user's or root's. Seen as root
// and as an ordinary user.
TEST(TempPath, OnlyTheUsersOrRootsLinksAndFolders)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "handing links to other users needs root";
    ScratchDir scratch;
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    enum Owner { self, system, other };
    const struct {
        const char *name;
        std::vector<Owner> links;  // the chain of links to the folder, first one named
        Owner folderOwner;
        mode_t folderMode;
        bool usable;
    } cases[] = {
        {"own-folder", {}, self, 0700, true},
        {"root-folder", {}, system, 01777, true},
        {"others-folder", {}, other, 0777, false},
        {"own-link", {self}, self, 0700, true},
        {"root-link", {system}, self, 0700, true},
        {"others-link", {other}, self, 0700, false},
        {"chain-with-others-link", {self, other}, self, 0700, false},
        {"chain-of-trusted-links", {system, self}, self, 0700, true},
    };
    for (const uid_t user : {::geteuid(), kUser}) {
        const auto idOf = [user](Owner owner) { return owner == self ? user : owner == system ? 0 : kOtherUser; };
        const std::string base = scratch.makeDir("as-" + std::to_string(user));
        std::vector<std::pair<std::string, bool>> expected;
        for (const auto &c : cases) {
            const std::string folder = scratch.makeDir("as-" + std::to_string(user) + "/" + c.name + "-target");
            ASSERT_TRUE(giveTo(folder, idOf(c.folderOwner)));
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
            std::string target = folder;
            for (std::size_t i = c.links.size(); i-- > 0;) {
                const std::string link = base + "/" + c.name + (i == 0 ? "" : "-" + std::to_string(i));
                ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
                ASSERT_TRUE(giveTo(link, idOf(c.links[i])));
                target = link;
            }
            expected.emplace_back(target, c.usable);
        }
        const int mismatches = exitStatusAsUser(user, [&] {
            int wrong = 0;
            for (const auto &[configured, usable] : expected)
                wrong += tempPathWith(configured) != (usable ? configured : "");
            return wrong;
        });
        EXPECT_EQ(mismatches, 0) << "as user " << user;
    }
}

TEST(TempPath, UnsetOrEmptyMeansTheSystemDefault)
{
    EXPECT_EQ(configuredTempFolder(nullptr), P_tmpdir);
    EXPECT_EQ(configuredTempFolder(""), P_tmpdir);
    EXPECT_EQ(configuredTempFolder("/elsewhere"), "/elsewhere");
}

class Containment : public TempFolderTest {};

TEST_F(Containment, FolderReplacedByALinkIsNotFollowed)
{
    const std::string far = scratch.makeFile("outside/far.txt", 1);
    // Someone moves the folder away and puts a link to elsewhere in its place.
    const std::string mine = scratch.makeFile("tmp/mine.txt", 3);
    ASSERT_EQ(::rename(root.c_str(), (scratch / "moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), root.c_str()), 0);
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_FALSE(deletes->deleteFile(in("far.txt")));
    EXPECT_TRUE(exists(far));
    EXPECT_EQ(deletes->deleteFile(in("mine.txt")).freed, 3U);
    EXPECT_FALSE(exists(scratch / "moved/mine.txt"));
}

// The folder a delete walked to is kept for the next delete in it; moved out
// of the temporary folder meanwhile, itself or a folder above it, it is not
// used again.
TEST_F(Containment, AFolderMovedOutBetweenDeletesIsLeftBehind)
{
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const std::string folder : {"a", "x/y"}) {
        scratch.makeFile("tmp/" + folder + "/first", 1);
        scratch.makeFile("tmp/" + folder + "/second", 2);
        EXPECT_EQ(deletes->deleteFile(in(folder + "/first")).freed, 1U) << folder;
        const std::string top = folder.substr(0, folder.find('/'));
        ASSERT_EQ(::rename(in(top).c_str(), (outside + "/" + top).c_str()), 0);
        EXPECT_FALSE(deletes->deleteFile(in(folder + "/second"))) << folder;
        EXPECT_TRUE(exists(outside + "/" + folder + "/second")) << folder;
    }
}

}  // namespace
}  // namespace belmarin::test
