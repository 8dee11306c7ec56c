#include "cli/HomeGuard.h"

#include "cleaner/UserFolders.h"

#include <filesystem>

namespace belmarin::cli {

bool holdsHomeFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const std::string &home : homeFolders()) {
        fs::path step = fs::canonical(home, error);
        if (error)
            continue;
        // Compared as files, not as names: a link or a bind mount cannot hide it.
        while (true) {
            if (fs::equivalent(step, folder, error))
                return true;
            if (step == step.parent_path())
                break;
            step = step.parent_path();
        }
    }
    return false;
}

}  // namespace belmarin::cli
