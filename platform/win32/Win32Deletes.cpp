#include "platform/win32/Win32Deletes.h"

#include <memory>

namespace belmarin {

Removal Win32Deletes::deleteFileIn(std::string_view folder, std::string_view name)
{
    // Windows opens a file by its path.
    std::string &path = fileToDelete_;
    path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return judge_.deleteFile(path, os_);
}

std::unique_ptr<Deletes> Win32Deletes::continuedUnder(const DeleteRules &rules)
{
    return std::make_unique<Win32Deletes>(Win32DeleteJudge(judge_, rules), os_);
}

}  // namespace belmarin
