// Folders refused as the temporary folder, each with its reason: the
// system's own trees among them, but not the temporary places they hold.
#include "platform/linux/LinuxOsServices.h"
#include "tests/platform/OtherUser.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

TempFolderRefusal refusalOf(const std::string &configured)
{
    ScopedTmpdir tmpdir(configured);
    LinuxOsServices os;
    EXPECT_EQ(os.tempPath().empty(), os.tempFolderRefusal() != TempFolderRefusal::none) << configured;
    return os.tempFolderRefusal();
}

bool isFolder(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

struct RefusalCase {
    std::string configured;
    TempFolderRefusal refusal;
};

// What wrongRefusalsAside() gives when it cannot set the machine aside.
constexpr int kCannotIsolate = 200;

// Checks `cases` in a child, in a mount namespace of its own that `prepare`
// fills with mounts and folders the machine never sees. How many are refused
// for the wrong reason or not at all, each named on stderr; kCannotIsolate
// when the namespace or `prepare` fails. A folder this machine lacks proves
// nothing either way and is passed over.
int wrongRefusalsAside(const std::vector<RefusalCase> &cases, const std::function<bool()> &prepare)
{
    return exitStatusInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            !prepare())
            return kCannotIsolate;
        int wrong = 0;
        for (const RefusalCase &c : cases) {
            if (isFolder(c.configured) && refusalOf(c.configured) != c.refusal) {
                std::fprintf(stderr, "%s: refused for the wrong reason or not at all\n", c.configured.c_str());
                ++wrong;
            }
        }
        return wrong;
    });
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
        {scratch / "missing", TempFolderRefusal::missing, false},
        {file + "/below", TempFolderRefusal::missing, false},
        {file, TempFolderRefusal::notAFolder, false},
        {"/dev/null", TempFolderRefusal::notAFolder, false},
        {scratch.makeDir("shut"), TempFolderRefusal::inaccessible, false},
        {"/", TempFolderRefusal::systemRoot, true},
        {"/proc", TempFolderRefusal::pseudoFileSystem, true},
        {home, TempFolderRefusal::homeFolder, false},
        {scratch.path(), TempFolderRefusal::homeFolder, false},
        {others, TempFolderRefusal::untrustedOwner, true},
    };
    if (canSwitchUser()) {
        ASSERT_TRUE(giveTo(others, kOtherUser));
    }
    ::chmod((scratch / "shut").c_str(), 0);
    for (const auto &c : cases) {
        if (c.needsRoot && !canSwitchUser())
            continue;
        // Root may enter any folder.
        if (c.refusal == TempFolderRefusal::inaccessible && ::geteuid() == 0)
            continue;
        EXPECT_EQ(refusalOf(c.configured), c.refusal) << c.configured;
    }
    ::chmod((scratch / "shut").c_str(), 0700);
}

// As root, whose own home is /root, other people's homes and the folders that
// hold them are refused as root's own would be: /home, and the homes the
// password file names for people's accounts, not for the system's. A private
// password file and /home are mounted in a mount namespace of the test's
// own, so the machine's are never touched.
TEST(TempFolderRefusal, AsRootThePeoplesHomesAndTheFoldersHoldingThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write other people's home folders, and mount";
    ScratchDir scratch;
    const ScopedVariable scopedHome("HOME", scratch.makeDir("own-home"));
    const std::string alice = scratch.makeDir("people/alice");
    const std::string passwd = scratch / "passwd";
    std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/bash\n"
                          << "alice:x:1500:1500:Alice:" << alice << ":/bin/sh\n"
                          << "bob:x:1501:1501::/home/bob:/bin/sh\n"
                          << "daemon:x:999:999::" << scratch.makeDir("service") << ":/usr/sbin/nologin\n"
                          << "nobody:x:65534:65534::" << scratch.makeDir("nowhere") << ":/usr/sbin/nologin\n"
                          << "not an account\n";
    const std::vector<RefusalCase> cases{
        {"/home", TempFolderRefusal::homeFolder},
        {"/home/", TempFolderRefusal::homeFolder},
        {"/home/bob", TempFolderRefusal::homeFolder},
        {"/home/bob/tmp", TempFolderRefusal::none},
        {"/home/carol", TempFolderRefusal::none},
        {scratch / "people", TempFolderRefusal::homeFolder},
        {alice, TempFolderRefusal::homeFolder},
        {scratch.makeDir("people/alice/tmp"), TempFolderRefusal::none},
        {scratch.makeDir("people/other"), TempFolderRefusal::none},
        {scratch / "service", TempFolderRefusal::none},
        {scratch / "nowhere", TempFolderRefusal::none},
    };
    const int wrong = wrongRefusalsAside(cases, [&] {
        if (!isFolder("/home") || !isFolder("/etc") ||
            ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", "/home", "tmpfs", 0, "size=1m,mode=755") != 0)
            return false;
        for (const char *made : {"/home/bob", "/home/bob/tmp", "/home/carol"})
            if (::mkdir(made, 0700) != 0)
                return false;
        return true;
    });
    if (wrong == kCannotIsolate)
        GTEST_SKIP() << "no private mount namespace, /home or password file to mount over here";
    EXPECT_EQ(wrong, 0);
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
    const std::vector<RefusalCase> cases{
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
    const int wrong = wrongRefusalsAside(cases, [] {
        for (const char *place : {"/var/tmp", "/dev/shm", "/run"})
            if (!isFolder(place) || ::mount("tmpfs", place, "tmpfs", 0, "size=1m,mode=1777") != 0)
                return false;
        for (const char *made : {"/var/tmp/build", "/run/user", "/run/user/0", "/run/user/0/sub"})
            if (::mkdir(made, 0700) != 0)
                return false;
        return true;
    });
    if (wrong == kCannotIsolate)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(wrong, 0);
}

// A bind mount leads from where it is mounted to where its folder comes
// from: a folder of a system tree bound anywhere else is still the system's,
// and so is what lies below it. A scratch folder of the test's own, a folder
// of a temporary place and a fresh file system stay usable wherever they are
// mounted. /srv, /run and /var/tmp are private file systems here: a tree
// mounted apart from / is seen too, and of /run and the user's runtime folder
// in it the nearer decides. The machine's own trees are only bound, never
// written.
TEST(TempFolderRefusal, BindMountsOfTheSystemsTreesWhereverTheyAreMounted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount";
    ScratchDir scratch;
    const std::string own = scratch.makeDir("own");
    scratch.makeDir("own/below");
    const std::string runtime = "/run/user/" + std::to_string(::geteuid());
    const struct {
        std::string source;  // bound onto the mount point; empty for a fresh tmpfs
        std::string mountPoint;
        TempFolderRefusal refusal;
    } mounts[] = {
        {"/var/lib", scratch.makeDir("bound/var-lib"), TempFolderRefusal::systemTree},
        {"/usr/share", scratch.makeDir("bound/usr-share"), TempFolderRefusal::systemTree},
        {"/var", scratch.makeDir("bound/var"), TempFolderRefusal::systemTree},
        {"/srv/www", scratch.makeDir("bound/www"), TempFolderRefusal::systemTree},
        {"/run/lock", scratch.makeDir("bound/run-lock"), TempFolderRefusal::systemTree},
        {"/var/tmp/build", scratch.makeDir("bound/var-tmp-build"), TempFolderRefusal::none},
        {runtime + "/build", scratch.makeDir("bound/runtime-build"), TempFolderRefusal::none},
        {own, scratch.makeDir("bound/own"), TempFolderRefusal::none},
        {"", scratch.makeDir("bound/fresh"), TempFolderRefusal::none},
    };
    std::vector<RefusalCase> cases;
    for (const auto &m : mounts)
        cases.push_back({m.mountPoint, m.refusal});
    // Made in the private file systems, before they are bound.
    const std::vector<std::string> folders{"/var/tmp/build", "/srv/www",  "/srv/www/html",   "/run/lock",
                                           "/run/user",      runtime,     runtime + "/build"};
    // A folder above, not the folder itself, is the bound one.
    cases.push_back({scratch / "bound/www/html", TempFolderRefusal::systemTree});
    cases.push_back({scratch / "bound/own/below", TempFolderRefusal::none});
    const int wrong = wrongRefusalsAside(cases, [&] {
        for (const char *place : {"/var/tmp", "/srv", "/run"})
            if (!isFolder(place) || ::mount("tmpfs", place, "tmpfs", 0, "size=1m,mode=755") != 0)
                return false;
        for (const std::string &made : folders)
            if (::mkdir(made.c_str(), 0700) != 0)
                return false;
        for (const auto &m : mounts) {
            const bool mounted = m.source.empty()
                                     ? ::mount("tmpfs", m.mountPoint.c_str(), "tmpfs", 0, "size=1m,mode=700") == 0
                                     : ::mount(m.source.c_str(), m.mountPoint.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (!mounted)
                return false;
        }
        return true;
    });
    if (wrong == kCannotIsolate)
        GTEST_SKIP() << "no private mount namespace, or no /var/lib, /usr/share, /var/tmp, /srv or /run to bind and "
                        "mount over here";
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace belmarin::test
