// What the services promise on every system, tested once: each system's
// fixture gives a private temporary folder and fills in this table of how
// the system makes each kind of entry and how it spells what it answers.
#pragma once

#include "platform/OsServices.h"
#include "platform/PathSeparator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace belmarin::test {

// The separator as a string, to join the contracts' paths.
inline const std::string kSeparator(1, kPathSeparator);

// A file held open as another program would hold it, until destroyed.
class HeldOpen {
public:
    virtual ~HeldOpen() = default;
};

// The system's part. Paths are full paths below the scratch folder. Each
// system's ServicesFixture derives from it and its own temporary folder
// fixture (scratch, root, outside, in(), exists(), os), and names its
// services class Services.
class ServicesTable {
public:
    virtual ~ServicesTable() = default;

    // Marks an existing entry hidden. The contract's hidden entries have
    // names starting with ".", which is all POSIX needs.
    virtual void makeHidden(const std::string &path) = 0;
    // Makes an existing file or folder read-only for its owner.
    virtual void makeReadOnly(const std::string &path) = 0;
    // True while `path` is still read-only: nothing kept was changed.
    virtual bool isReadOnly(const std::string &path) = 0;
    // Makes an entry the system lists with faSystem (a FIFO, a file marked
    // system), listed with systemEntryAttributes() and size 0.
    virtual void makeSystemEntry(const std::string &path) = 0;
    virtual std::uint32_t systemEntryAttributes() const = 0;
    // The bits of an entry's attribute word the contract compares: POSIX
    // gives no others, Windows passes its own on.
    virtual std::uint32_t comparedBits() const = 0;
    // Makes an existing file `size` bytes long without writing them.
    virtual void makeSparse(const std::string &path, std::uint64_t size) = 0;
    virtual void makeHardLink(const std::string &existing, const std::string &link) = 0;
    // Holds the file open as a running program does; null when it cannot.
    virtual std::unique_ptr<HeldOpen> holdOpen(const std::string &path) = 0;

    // Renames a folder, as another program may while a clean runs.
    virtual void moveFolder(const std::string &from, const std::string &to) = 0;
    // True when the services keep working in the temporary folder they took
    // at start after it is moved away (POSIX holds it open); false when they
    // stop deleting in it.
    virtual bool takenFolderFollowsAMove() const = 0;

    // How tempPath() answers with `folder` configured and usable.
    virtual std::string asTaken(const std::string &folder) const = 0;
    // The root of the file system that holds `folder` ("/", "Z:\").
    virtual std::string fileSystemRoot(const std::string &folder) const = 0;
    // The system's own spellings of a folder below the temporary folder that
    // must list as nothing (through links, streams, the other separator),
    // besides the ones every system has.
    virtual std::vector<std::string> ownFoldersNotReadFromHere() = 0;
    // The system's own ways to name the folder `outside` from below the
    // temporary folder, besides climbing out with "..".
    virtual std::vector<std::string> ownWaysOut() = 0;
};

}  // namespace belmarin::test

#ifdef _WIN32
#include "tests/windows/Win32ServicesFixture.h"
#else
#include "tests/platform/LinuxServicesFixture.h"
#endif
