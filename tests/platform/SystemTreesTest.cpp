// Folders refused as the temporary folder, each with its reason: the
// system's own trees among them, but not the temporary places they hold.
#include "platform/posix/PosixOsServices.h"
#include "tests/platform/OtherUser.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace belmarin::test {
namespace {

TempFolderRefusal refusalOf(const std::string &configured)
{
    ScopedTmpdir tmpdir(configured);
    PosixOsServices os;
    EXPECT_EQ(os.tempPath().empty(), os.tempFolderRefusal() != TempFolderRefusal::none) << configured;
    return os.tempFolderRefusal();
}

bool isFolder(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

TEST(TempFolderRefusal, EachRefusalSaysWhy)
{
    ScratchDir scratch;
    const std::string home = scratch.makeDir("home");
    const std::string file = scratch.makeFile("file");
    const std::string others = scratch.makeDir("others");
    const ScopedVariable scopedHome("HOME", home);
    const struct {
        std::string configured;
        TempFolderRefusal refusal;
        bool needsRoot;
    } cases[] = {
        {scratch.makeDir("home/tmp"), TempFolderRefusal::none, false},
        {"relative/tmp", TempFolderRefusal::notAbsolute, false},
        {scratch / "missing", TempFolderRefusal::inaccessible, false},
        {file, TempFolderRefusal::inaccessible, false},
        {"/", TempFolderRefusal::systemRoot, true},
        {"/proc", TempFolderRefusal::pseudoFileSystem, true},
        {home, TempFolderRefusal::homeFolder, false},
        {scratch.path(), TempFolderRefusal::homeFolder, false},
        {others, TempFolderRefusal::untrustedOwner, true},
    };
    if (canSwitchUser()) {
        ASSERT_TRUE(giveTo(others, kOtherUser));
    }
    for (const auto &c : cases) {
        if (c.needsRoot && !canSwitchUser())
            continue;
        EXPECT_EQ(refusalOf(c.configured), c.refusal) << c.configured;
    }
}

// As root, who may write anywhere: the trees and what they hold are refused,
// the temporary places in them are not, whatever path leads there. The
// temporary places are private, empty file systems mounted in a mount
// namespace of the test's own, so the machine's are never touched.
TEST(TempFolderRefusal, TheSystemsOwnTreesButNotTheirTemporaryPlaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write the system's trees";
    ScratchDir scratch;
    ASSERT_EQ(::symlink("/etc", (scratch / "etc-link").c_str()), 0);
    const struct {
        std::string configured;
        TempFolderRefusal refusal;
    } cases[] = {
        {"/etc", TempFolderRefusal::systemTree},
        {"/usr", TempFolderRefusal::systemTree},
        {"/usr/share", TempFolderRefusal::systemTree},
        {"/var", TempFolderRefusal::systemTree},
        {"/var/lib", TempFolderRefusal::systemTree},
        {"/var/tmp/..", TempFolderRefusal::systemTree},
        {"/boot", TempFolderRefusal::systemTree},
        {"/opt", TempFolderRefusal::systemTree},
        {"/srv", TempFolderRefusal::systemTree},
        {"/run", TempFolderRefusal::systemTree},
        {"/run/user", TempFolderRefusal::systemTree},
        {scratch / "etc-link", TempFolderRefusal::systemTree},
        {"/var/tmp", TempFolderRefusal::none},
        {"/var/tmp/", TempFolderRefusal::none},
        {"/var/tmp/build", TempFolderRefusal::none},
        {"/dev/shm", TempFolderRefusal::none},
        {"/run/user/0", TempFolderRefusal::none},
        {"/run/user/0/sub", TempFolderRefusal::none},
    };
    constexpr int cannotIsolate = 200;
    const int mismatches = exitStatusInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return cannotIsolate;
        for (const char *place : {"/var/tmp", "/dev/shm", "/run"})
            if (!isFolder(place) || ::mount("tmpfs", place, "tmpfs", 0, "size=1m,mode=1777") != 0)
                return cannotIsolate;
        for (const char *made : {"/var/tmp/build", "/run/user", "/run/user/0", "/run/user/0/sub"})
            if (::mkdir(made, 0700) != 0)
                return cannotIsolate;
        int wrong = 0;
        for (const auto &c : cases) {
            // A tree this machine lacks proves nothing either way.
            if (!isFolder(c.configured))
                continue;
            if (refusalOf(c.configured) != c.refusal) {
                std::fprintf(stderr, "%s: refused for the wrong reason or not at all\n", c.configured.c_str());
                ++wrong;
            }
        }
        return wrong;
    });
    if (mismatches == cannotIsolate)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace belmarin::test
