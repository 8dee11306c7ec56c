// Entries deeper below the temporary folder than one path may name: deleted,
// kept and removed through the services as shallow ones are, and a folder of
// their chain moved, or removed and made again, between two changes noticed
// however deep it lies.
#include "platform/PathNames.h"
#include "platform/linux/DirHandle.h"
#include "platform/linux/UniqueFd.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/PastHiddenUseGrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

// A chain of folders: how many, and how long each name is.
struct Shape {
    const char *name;
    std::size_t levels;
    std::size_t nameLength;
};

// Both longer than a path may be; the second also deeper than one "../.."
// within PATH_MAX climbs.
constexpr Shape kShapes[] = {
    {"long names", 40, 200},
    {"many levels", PATH_MAX / 3 + 135, 2},
};

std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    const DirHandle dir = readFolder(UniqueFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    while (const dirent *entry = dir ? ::readdir(dir.get()) : nullptr) {
        if (isPlainName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    return names;
}

bool isFolder(int folder, const std::string &name)
{
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// Removes everything in `path`, however deep, with a few descriptors open at a
// time: a folder's own folders are moved up into `path` before it goes.
void emptyDeepFolder(const std::string &path)
{
    const UniqueFd top(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::size_t movedUp = 0;
    for (bool removedSome = true; top && removedSome;) {
        removedSome = false;
        for (const std::string &name : namesIn(top.get())) {
            if (isFolder(top.get(), name)) {
                const UniqueFd folder(::openat(top.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                for (const std::string &inner : namesIn(folder.get())) {
                    if (isFolder(folder.get(), inner))
                        ::renameat(folder.get(), inner.c_str(), top.get(), (".up-" + std::to_string(movedUp++)).c_str());
                    else
                        ::unlinkat(folder.get(), inner.c_str(), 0);
                }
            }
            removedSome |= ::unlinkat(top.get(), name.c_str(), isFolder(top.get(), name) ? AT_REMOVEDIR : 0) == 0;
        }
    }
}

// Past the grace an ordinary user's clean gives folders changed lately, so
// that root and an ordinary user see the same.
class DeepChain : public TempFolderTestWith<PastHiddenUseGrace<LinuxOsServices>> {
protected:
    ~DeepChain() override
    {
        emptyDeepFolder(root);
        emptyDeepFolder(outside);
    }

    // Makes a chain of `shape` below the temporary folder, its first folder
    // named `top`. Level 0 is the temporary folder itself.
    void makeChain(std::string top, const Shape &shape)
    {
        top_ = std::move(top);
        shape_ = shape;
        UniqueFd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (std::size_t level = 1; level <= shape.levels && folder; ++level) {
            ASSERT_EQ(::mkdirat(folder.get(), nameAt(level).c_str(), 0700), 0) << level;
            folder.reset(::openat(folder.get(), nameAt(level).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        ASSERT_TRUE(folder);
    }

    std::string nameAt(std::size_t level) const
    {
        return level == 1 ? top_ : std::string(shape_.nameLength, static_cast<char>('a' + level % 26));
    }

    // The chain's folder at `level`, and an entry in it.
    std::string pathAt(std::size_t level) const
    {
        std::string relative;
        for (std::size_t above = 1; above <= level; ++above)
            relative += (above > 1 ? "/" : "") + nameAt(above);
        return in(relative);
    }
    std::string pathAt(std::size_t level, const std::string &name) const { return pathAt(level) + "/" + name; }

    // Opens the chain's folder at `level` from `base`, the one at `baseLevel`
    // wherever it lies now.
    UniqueFd openAt(std::size_t level, int base, std::size_t baseLevel) const
    {
        UniqueFd folder(::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (std::size_t below = baseLevel + 1; below <= level && folder; ++below)
            folder.reset(::openat(folder.get(), nameAt(below).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return folder;
    }
    UniqueFd openAt(std::size_t level) const
    {
        const UniqueFd temporary(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return openAt(level, temporary.get(), 0);
    }

    void makeFileAt(std::size_t level, const std::string &name, std::size_t size) const
    {
        const UniqueFd folder = openAt(level);
        const UniqueFd file(::openat(folder.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
        ASSERT_TRUE(file) << name;
        ASSERT_EQ(::write(file.get(), std::string(size, 'x').data(), size), static_cast<ssize_t>(size)) << name;
    }

    // How many of the chain's folders are still there, from the top.
    std::size_t levelsLeft() const
    {
        UniqueFd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        std::size_t level = 0;
        while (level < shape_.levels) {
            folder.reset(::openat(folder.get(), nameAt(level + 1).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder)
                break;
            ++level;
        }
        return level;
    }

    static bool existsIn(const UniqueFd &folder, const std::string &name)
    {
        struct stat status {};
        return folder && ::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }

    std::string top_;
    Shape shape_{};
};

// Old files go and a file held open or dated ahead stays with its reason, at
// every level and whichever level the one before was at; then the emptied
// folders go from the bottom up, and those still holding a file stay.
TEST_F(DeepChain, FilesAndFoldersGoAtEveryDepth)
{
    // Files made now are past this age to the services, whose clock is ahead.
    const auto deletes = os.prepareDeletes({.minimumAge = std::chrono::minutes(10)});
    ASSERT_TRUE(deletes);
    for (const Shape &shape : kShapes) {
        SCOPED_TRACE(shape.name);
        makeChain("chain", shape);
        const std::size_t bottom = shape.levels;
        const std::size_t middle = shape.levels / 2;
        const struct {
            std::size_t level;
            const char *name;
            Removal removal;
        } files[] = {
            {1, "top", Removal::went(1)},
            {middle, "held", Removal::keptFor(KeepReason::inUse)},
            {middle, "middle", Removal::went(2)},
            {middle, "dated-ahead", Removal::keptFor(KeepReason::tooYoung)},
            {bottom, "bottom", Removal::went(3)},
            {bottom, "beside-bottom", Removal::went(4)},
            {bottom - 1, "above-bottom", Removal::went(5)},
            {middle + 1, "below-middle", Removal::went(6)},
        };
        for (const auto &f : files)
            makeFileAt(f.level, f.name, f.removal.freed.value_or(1));
        HeldByChild held([&] {
            const UniqueFd folder = openAt(middle);
            return ::openat(folder.get(), "held", O_RDONLY) >= 0;
        });
        ASSERT_TRUE(held.ready());
        const struct timespec aheadOfNow[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};
        ASSERT_EQ(::utimensat(openAt(middle).get(), "dated-ahead", aheadOfNow, AT_SYMLINK_NOFOLLOW), 0);

        for (const auto &f : files) {
            EXPECT_EQ(deletes->deleteFile(pathAt(f.level, f.name)), f.removal) << f.name;
            EXPECT_EQ(existsIn(openAt(f.level), f.name), !f.removal) << f.name;
        }
        for (std::size_t level = bottom; level > 0; --level)
            EXPECT_EQ(static_cast<bool>(deletes->removeFolder(pathAt(level))), level > middle) << level;
        EXPECT_EQ(levelsLeft(), middle);
        held.release();
        emptyDeepFolder(root);
    }
}

// The folder of the last change, or it and the one holding it, removed and
// made again: the next change is in the new one, not in what is gone.
TEST_F(DeepChain, AFolderRemovedAndMadeAgainIsTheNewOne)
{
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const Shape &shape : kShapes) {
        for (const std::size_t removed : {1, 2}) {
            SCOPED_TRACE(std::string(shape.name) + ", folders removed: " + std::to_string(removed));
            makeChain(std::string(shape.name) + " less " + std::to_string(removed), shape);
            const std::size_t bottom = shape.levels;
            makeFileAt(bottom, "first", 1);
            ASSERT_EQ(deletes->deleteFile(pathAt(bottom, "first")), Removal::went(1));

            for (std::size_t level = bottom; level > bottom - removed; --level)
                ASSERT_EQ(::unlinkat(openAt(level - 1).get(), nameAt(level).c_str(), AT_REMOVEDIR), 0) << level;
            const std::size_t madeAgain = bottom - removed + 1;
            ASSERT_EQ(::mkdirat(openAt(madeAgain - 1).get(), nameAt(madeAgain).c_str(), 0700), 0);
            makeFileAt(madeAgain, "again", 2);
            EXPECT_EQ(deletes->deleteFile(pathAt(madeAgain, "again")), Removal::went(2));
            EXPECT_FALSE(existsIn(openAt(madeAgain), "again"));
        }
    }
}

// How a folder of the chain leaves its place.
enum class Move { outOfTheFolder, swappedForALink, oneLevelDeeper, oneLevelHigher };

// A folder of the chain moved away from its place, and put back.
class MovedFolder {
public:
    MovedFolder(UniqueFd parent, UniqueFd grandparent, std::string name, Move move, const std::string &outside)
        : parent_(std::move(parent)), grandparent_(std::move(grandparent)), name_(std::move(name)), move_(move),
          outsideFolder_(::open(outside.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
        switch (move) {
        case Move::outOfTheFolder:
        case Move::swappedForALink:
            if (::renameat(parent_.get(), name_.c_str(), outsideFolder_.get(), "moved") != 0 ||
                (move == Move::swappedForALink &&
                 ::symlinkat((outside + "/moved").c_str(), parent_.get(), name_.c_str()) != 0))
                return;
            now_.reset(::openat(outsideFolder_.get(), "moved", O_PATH | O_DIRECTORY | O_CLOEXEC));
            return;
        case Move::oneLevelDeeper:
            if (::mkdirat(parent_.get(), "deeper", 0700) != 0 ||
                ::renameat(parent_.get(), name_.c_str(), parent_.get(), ("deeper/" + name_).c_str()) != 0)
                return;
            now_.reset(::openat(parent_.get(), ("deeper/" + name_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            return;
        case Move::oneLevelHigher:
            if (::renameat(parent_.get(), name_.c_str(), grandparent_.get(), "higher") != 0)
                return;
            now_.reset(::openat(grandparent_.get(), "higher", O_PATH | O_DIRECTORY | O_CLOEXEC));
            return;
        }
    }
    MovedFolder(const MovedFolder &) = delete;
    MovedFolder &operator=(const MovedFolder &) = delete;

    ~MovedFolder()
    {
        if (!now_)
            return;
        switch (move_) {
        case Move::swappedForALink:
            ::unlinkat(parent_.get(), name_.c_str(), 0);
            [[fallthrough]];
        case Move::outOfTheFolder:
            ::renameat(outsideFolder_.get(), "moved", parent_.get(), name_.c_str());
            return;
        case Move::oneLevelDeeper:
            ::renameat(parent_.get(), ("deeper/" + name_).c_str(), parent_.get(), name_.c_str());
            ::unlinkat(parent_.get(), "deeper", AT_REMOVEDIR);
            return;
        case Move::oneLevelHigher:
            ::renameat(grandparent_.get(), "higher", parent_.get(), name_.c_str());
            return;
        }
    }

    // The folder where it lies now; invalid when it could not be moved.
    const UniqueFd &now() const { return now_; }

private:
    UniqueFd parent_;
    UniqueFd grandparent_;
    std::string name_;
    Move move_;
    UniqueFd outsideFolder_;
    UniqueFd now_;
};

// The services keep the folder of the last change for the next: after one in
// the folder next to the bottom, a folder halfway up the chain is moved, and
// the next change, in the same folder, the one below or the one above, must
// not reach into the moved tree.
TEST_F(DeepChain, AFolderMovedBetweenTwoChangesIsNoticed)
{
    const struct {
        const char *name;
        Move move;
    } moves[] = {
        {"out of the temporary folder", Move::outOfTheFolder},
        {"swapped for a link to where it went", Move::swappedForALink},
        {"one level deeper", Move::oneLevelDeeper},
        {"one level higher", Move::oneLevelHigher},
    };
    // Levels above the bottom of each entry the second change is for.
    const struct {
        const char *where;
        std::size_t levelsUp;
        const char *name;
        bool folder;
    } nextChanges[] = {
        {"a file in the same folder", 1, "second", false},
        {"a file in the folder below", 0, "below", false},
        {"a file in the folder above", 2, "above", false},
        {"an empty folder in the same folder", 1, "empty", true},
    };
    const auto deletes = os.prepareDeletes();
    ASSERT_TRUE(deletes);
    for (const Shape &shape : kShapes) {
        makeChain(shape.name, shape);
        const std::size_t bottom = shape.levels;
        const std::size_t moved = shape.levels / 2;
        makeFileAt(bottom - 1, "second", 1);
        ASSERT_EQ(::mkdirat(openAt(bottom - 1).get(), "empty", 0700), 0);
        makeFileAt(bottom, "below", 1);
        makeFileAt(bottom - 2, "above", 1);
        for (const auto &m : moves) {
            for (const auto &next : nextChanges) {
                SCOPED_TRACE(std::string(shape.name) + ", moved " + m.name + ", then " + next.where);
                makeFileAt(bottom - 1, "first", 1);
                ASSERT_EQ(deletes->deleteFile(pathAt(bottom - 1, "first")), Removal::went(1));

                const MovedFolder movedFolder(openAt(moved - 1), openAt(moved - 2), nameAt(moved), m.move, outside);
                ASSERT_TRUE(movedFolder.now());
                const std::size_t level = bottom - next.levelsUp;
                const std::string path = pathAt(level, next.name);
                EXPECT_EQ(next.folder ? deletes->removeFolder(path) : deletes->deleteFile(path), Removal::leftAlone());
                EXPECT_TRUE(existsIn(openAt(level, movedFolder.now().get(), moved), next.name));
            }
        }
    }
}

}  // namespace
}  // namespace belmarin::test
