// Files in use that the picture of /proc does not show: held by processes
// this user cannot look at, opened after the picture was taken, or any file
// at all when /proc cannot be read.
#include "platform/linux/in-use/InUseFiles.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/TempFolderFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace belmarin::test {
namespace {

class HiddenUse : public TempFolderTest {};

// As an ordinary user: the user's own agent that made itself non-dumpable,
// as ssh-agent and gpg-agent do, and another user's process, both holding a
// file of the user's. Neither's descriptors can be read; the kernel still
// tells that the file is open.
TEST_F(HiddenUse, FilesHeldWhereTheUserCannotLookStay)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "running as other users needs root";
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    const std::string byAgent = scratch.makeFile("tmp/agent-held", 3);
    const std::string byOther = scratch.makeFile("tmp/other-held", 3);
    const std::string free = scratch.makeFile("tmp/free", 3);
    ASSERT_EQ(::chmod(byOther.c_str(), 0644), 0);
    for (const std::string &path : {root, byAgent, byOther, free})
        ASSERT_TRUE(giveTo(path, kUser)) << path;
    HeldByChild agent([&] {
        return becomeUser(kUser) && ::prctl(PR_SET_DUMPABLE, 0) == 0 && ::open(byAgent.c_str(), O_RDONLY) >= 0;
    });
    HeldByChild other([&] { return becomeUser(kOtherUser) && ::open(byOther.c_str(), O_RDONLY) >= 0; });
    ASSERT_TRUE(agent.ready());
    ASSERT_TRUE(other.ready());

    const int status = exitStatusAsUser(kUser, [&] {
        LinuxOsServices services;
        const auto deletes = services.prepareDeletes();
        if (!deletes)
            return 1;
        for (const std::string &held : {byAgent, byOther})
            if (deletes->deleteFile(held) != Removal::keptFor(KeepReason::inUse))
                return 2;
        return deletes->deleteFile(free).freed == 3U ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(byAgent));
    EXPECT_TRUE(exists(byOther));
    EXPECT_FALSE(exists(free));
}

// The services with a monotonic clock the test moves: a picture grows old
// without anyone waiting for it.
class ServicesWithClock : public LinuxOsServices {
public:
    void moveAhead(std::chrono::steady_clock::duration by) { ahead_ += by; }

protected:
    std::chrono::steady_clock::time_point monotonicNow() const override
    {
        return std::chrono::steady_clock::now() + ahead_;
    }

private:
    std::chrono::steady_clock::duration ahead_{};
};

// A program that starts working in a folder after the picture: removing an
// empty folder asks nothing of its users, so only a picture new enough shows
// it. One older than its lifetime is taken again.
TEST_F(HiddenUse, APictureOlderThanItsLifetimeIsTakenAgain)
{
    const std::string work = scratch.makeDir("tmp/work");
    ServicesWithClock services;
    const auto deletes = services.prepareDeletes();
    ASSERT_TRUE(deletes);
    HeldByChild worker([&] { return ::chdir(work.c_str()) == 0; });
    ASSERT_TRUE(worker.ready());
    services.moveAhead(std::chrono::seconds(2));
    EXPECT_EQ(deletes->removeFolder(work), Removal::keptFor(KeepReason::inUse));
    EXPECT_TRUE(exists(work));
}

// /proc hidden under an empty file system in a private mount namespace: no
// picture can be taken, so the services give no deletes, and deletes given
// before, once their picture is too old to trust, delete and remove
// nothing, and the reason says so.
TEST_F(HiddenUse, NothingGoesWhenNoPictureCanBeTaken)
{
    const std::string file = scratch.makeFile("tmp/file", 2);
    const std::string folder = scratch.makeDir("tmp/folder");
    constexpr int cannotMask = 77;
    constexpr int pictureStillComplete = 78;
    constexpr int noDeletesBefore = 79;
    const int status = exitStatusInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return cannotMask;
        ServicesWithClock services;
        const auto givenBefore = services.prepareDeletes();
        if (!givenBefore)
            return noDeletesBefore;
        if (::mount("tmpfs", "/proc", "tmpfs", 0, "size=1m") != 0)
            return cannotMask;
        // A picture that claims to be whole without /proc would let
        // everything go.
        if (InUseFiles::takePicture(root).complete())
            return pictureStillComplete;
        int failures = services.prepareDeletes() != nullptr;
        services.moveAhead(std::chrono::seconds(2));
        failures += givenBefore->deleteFile(file) != Removal::keptFor(KeepReason::unknownUse);
        failures += givenBefore->removeFolder(folder) != Removal::keptFor(KeepReason::unknownUse);
        return failures;
    });
    if (status == cannotMask)
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_NE(status, pictureStillComplete) << "the picture was complete with /proc hidden";
    ASSERT_NE(status, noDeletesBefore) << "no deletes were given with /proc in sight";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(file));
    EXPECT_TRUE(exists(folder));
}

}  // namespace
}  // namespace belmarin::test
