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
    // it. So no picture is needed: always true.
    bool prepareDeletes(const DeleteRules &rules = {}) override;
    // Keeps, besides what is in use: another account's file, a cloud or
    // offline file or a special reparse point (never opening its data), one
    // already being deleted by another program, and a running program.
    // Deletes a read-only file, whose attribute comes back if the delete
    // fails. Age is the newest of the write, change and creation times, read
    // again through the handle that deletes. A dry run marks nothing for
    // deletion, and promises a file's bytes with the last of its names that
    // would go.
    Removal deleteFileIn(std::string_view folder, std::string_view name) override;
    // A junction or a link to a folder goes as the link it is, whatever lies
    // behind it; a mounted volume and a cloud folder stay. Age is the newer
    // of the write and change times, as before this clean's own changes. A
    // dry run promises a folder that would be empty once what it would
    // delete was gone.
    Removal removeFolder(std::string_view path) override;
    // The newest of the write, change and creation times, as deleteFile()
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
