// The services on Windows, through the wide-character calls of the Win32 API.
#pragma once

#include "platform/OsServices.h"

#include <memory>
#include <optional>
#include <string>

namespace belmarin {

class Win32OsServices : public OsServices {
public:
    // Works below `tempFolder` (UTF-8, "/" taken for "\\"), or where none is
    // given below the folder Windows names, asked once, here: the temporary
    // folder is fixed for the object's life, and every change to the file
    // system stays below it.
    explicit Win32OsServices(const std::optional<std::string> &tempFolder = std::nullopt);
    ~Win32OsServices() override;

    Win32OsServices(const Win32OsServices &) = delete;
    Win32OsServices &operator=(const Win32OsServices &) = delete;

    // A folder below the temporary folder, or elsewhere, that Windows
    // refuses to list (access denied) is unreadable, not empty.
    FolderListing enumerateFolder(const FolderTable &folders, FolderId folder, std::string_view wildcard,
                                  std::uint32_t mask, const EntrySink &sink) override;
    // Leaves out reparse points (junctions, links to folders): they are
    // listed by enumerateFolder() but never entered.
    FolderListing enumerateFolderSubfolders(const FolderTable &folders, FolderId folder,
                                            const NameSink &sink) override;
    // Windows answers "in use" itself: an entry is opened for the delete
    // without sharing anything, which fails while any other program holds
    // it. So no picture is needed: the deletes (Win32Deletes.h) are always
    // given.
    std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &rules = {}) override;
    // The newest of the write, change and creation times, as a delete
    // judges age.
    std::optional<std::chrono::system_clock::time_point> lastUse(std::string_view path) override;
    std::optional<std::uint64_t> fileSystemSize() override;
    std::string tempPath() override;
    TempFolderRefusal tempFolderRefusal() override;
    void pause(std::chrono::milliseconds duration) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace belmarin
