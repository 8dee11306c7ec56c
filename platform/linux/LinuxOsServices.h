// The services on Linux and other POSIX systems.
#pragma once

#include "platform/linux/in-use/InUseFiles.h"
#include "platform/OsServices.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace belmarin {

// Changes only the running user's own entries on the temporary folder's own
// mount, each judged just before against a picture of what is in use that is
// at most about a second old, and only on evidence taken at the delete that
// nobody uses it: a write lease for a regular file, a refused connection for
// a socket; FIFOs always stay. Read-only files need no reset: unlinking asks
// nothing of the file's own permissions.
// Not final: tests derive from it to replace pause() and keep everything else real.
class LinuxOsServices : public OsServices {
public:
    // Works below `tempFolder`, or where none is given below the folder TMPDIR
    // names, read once, here: the temporary folder is fixed for the object's
    // life, and every change to the file system stays below it.
    explicit LinuxOsServices(PictureSources sources = {}, const std::optional<std::string> &tempFolder = std::nullopt);
    ~LinuxOsServices() override;

    LinuxOsServices(const LinuxOsServices &) = delete;
    LinuxOsServices &operator=(const LinuxOsServices &) = delete;

    FolderListing enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                  std::uint32_t mask, const EntrySink &sink) override;
    FolderListing enumerateFolderSubfolders(const FolderTable &folders, FolderId folder,
                                            const NameSink &sink) override;
    // The deletes, and the workers they give, judge by the clocks below.
    std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &rules = {}) override;
    std::optional<std::chrono::system_clock::time_point> lastUse(std::string_view path) override;
    std::optional<std::uint64_t> fileSystemSize() override;
    std::string tempPath() override;
    TempFolderRefusal tempFolderRefusal() override;
    void pause(std::chrono::milliseconds duration) override;

protected:
    // The time entries' ages are told against; tests move it.
    virtual std::chrono::system_clock::time_point now() const;
    // The time a picture's age is told against; tests move it.
    virtual std::chrono::steady_clock::time_point monotonicNow() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace belmarin
