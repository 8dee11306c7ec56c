// Files that running programs use are not deleted until they let go: held
// open here or by another process, mapped after the descriptor was closed, or
// a socket file with a server behind it.
#include "tests/platform/ChildProcess.h"
#include "tests/platform/TempFolderFixture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/in-use/InUseFiles.h"

#include <sys/sysmacros.h>

#include <cstring>
#include <functional>
#include <memory>

namespace belmarin::test {
namespace {

using Release = std::function<void()>;

int openForReading(const std::string &path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

Release openHere(const std::string &path)
{
    const int fd = openForReading(path);
    EXPECT_GE(fd, 0) << path;
    return [fd] { ::close(fd); };
}

Release fromChild(const std::function<bool()> &setUp)
{
    auto child = std::make_shared<HeldByChild>(setUp);
    EXPECT_TRUE(child->ready());
    return [child] { child->release(); };
}

Release openInChild(const std::string &path)
{
    return fromChild([path] { return openForReading(path) >= 0; });
}

Release mappedWithoutDescriptor(const std::string &path)
{
    const int fd = openForReading(path);
    EXPECT_GE(fd, 0) << path;
    void *mapping = ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    EXPECT_NE(mapping, MAP_FAILED);
    return [mapping] { ::munmap(mapping, 1); };
}

// Bound by a name relative to the server's working folder, as servers often
// do; the socket table still knows which file it is.
Release serverBehindSocket(const std::string &path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string name = path.substr(path.rfind('/') + 1);
    return fromChild([folder, name] {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
        return sock >= 0 && ::chdir(folder.c_str()) == 0 &&
               ::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
               ::listen(sock, 1) == 0;
    });
}

class InUse : public TempFolderTest {};

TEST_F(InUse, FileIsLeftUntilItsUserLetsGo)
{
    const struct {
        const char *name;
        bool makeFile;
        std::function<Release(const std::string &path)> use;
    } cases[] = {
        {"open-here.txt", true, openHere},
        {"open-elsewhere.txt", true, openInChild},
        {"mapped.bin", true, mappedWithoutDescriptor},
        {"open-by-other-name.txt", true,
         [this](const std::string &path) {
             const std::string alias = outside + "/alias";
             EXPECT_EQ(::link(path.c_str(), alias.c_str()), 0);
             return openHere(alias);
         }},
        {"server.sock", false, serverBehindSocket},
    };
    for (const auto &c : cases) {
        const std::string path = in(c.name);
        if (c.makeFile)
            scratch.makeFile(std::string("tmp/") + c.name, 16);
        Release release = c.use(path);
        ASSERT_TRUE(exists(path)) << c.name;

        auto deletes = os.prepareDeletes();
        ASSERT_TRUE(deletes) << c.name;
        EXPECT_EQ(deletes->deleteFile(path), Removal::keptFor(KeepReason::inUse)) << c.name;
        EXPECT_TRUE(exists(path)) << c.name;

        release();
        deletes = os.prepareDeletes();
        ASSERT_TRUE(deletes) << c.name;
        EXPECT_TRUE(deletes->deleteFile(path)) << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
    }
}

// No delete without a look: the services take one before they give the deletes.
TEST_F(InUse, TheFirstDeleteGoesByTheLookTakenForIt)
{
    const std::string path = scratch.makeFile("tmp/open.txt", 1);
    const Release release = openHere(path);
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_FALSE(deletes->deleteFile(path));
    EXPECT_TRUE(exists(path));
    release();
}

TEST_F(InUse, DeletesGoByTheLatestLook)
{
    const std::string early = scratch.makeFile("tmp/early.txt", 1);
    const std::string late = scratch.makeFile("tmp/late.txt", 1);
    auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    // Opened after the look: the look does not show it, but the lease taken
    // on the file just before the unlink does.
    const Release releaseEarly = openHere(early);
    EXPECT_FALSE(deletes->deleteFile(early));
    const Release releaseLate = openHere(late);
    deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    EXPECT_FALSE(deletes->deleteFile(late));
    releaseEarly();
    releaseLate();
}

// The lock table shows locks of processes whose descriptors cannot be looked
// at, so its lines must be read right.
TEST(LockTable, LinesNameTheLockedFile)
{
    struct Case {
        const char *line;
        std::optional<FileId> expected;
    };
    const Case cases[] = {
        {"1: POSIX  ADVISORY  WRITE 1234 fd:01:123456 0 EOF", FileId{makedev(0xfd, 0x01), 123456}},
        {"2: FLOCK  ADVISORY  WRITE 99 00:2a:7 0 EOF", FileId{makedev(0, 0x2a), 7}},
        {"3: OFDLCK ADVISORY  READ  -1 08:02:42 0 EOF", FileId{makedev(8, 2), 42}},
        {"3: -> POSIX  ADVISORY  WRITE 77 103:05:900 0 EOF", FileId{makedev(0x103, 5), 900}},
        {"", std::nullopt},
        {"garbage without an id", std::nullopt},
        {"4: POSIX  ADVISORY  WRITE 1 zz:01:5 0 EOF", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(lockedFileOf(c.line), c.expected);
    }
}

}  // namespace
}  // namespace belmarin::test
