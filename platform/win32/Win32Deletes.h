// The deletes of one clean on Windows: a judge of their own below the
// services' temporary folder. Windows gives no workers.
#pragma once

#include "platform/OsServices.h"
#include "platform/win32/Win32DeleteJudge.h"

#include <string>
#include <string_view>
#include <utility>

namespace belmarin {

class Win32Deletes : public Deletes {
public:
    // `os` pauses between the tries at an entry another program holds.
    Win32Deletes(Win32DeleteJudge judge, OsServices &os) : judge_(std::move(judge)), os_(os) {}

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
    Removal removeFolder(std::string_view path) override { return judge_.removeFolder(path, os_); }
    // Always given: Windows answers "in use" at each delete itself.
    std::unique_ptr<Deletes> continuedUnder(const DeleteRules &rules) override;

private:
    Win32DeleteJudge judge_;
    OsServices &os_;
    std::string fileToDelete_;  // written over by each delete
};

}  // namespace belmarin
