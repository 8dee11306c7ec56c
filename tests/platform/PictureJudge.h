// Asks a fresh in-use picture about one entry below a temporary folder, as
// the services would just before changing it.
#pragma once

#include "platform/linux/UniqueFd.h"
#include "platform/linux/in-use/InUseFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace belmarin::test {

// Opens the parent folder as a path-only handle and stats the entry without following a link, so a
// link is judged as itself. The facts are then passed to the fresh picture's folder or file
// judgment.
inline KeepReason judge(const std::string &tempFolder, const std::string &relative, bool folder,
                        const PictureSources &sources = {})
{
    const InUseFiles picture = InUseFiles::takePicture(tempFolder, sources);
    EXPECT_TRUE(picture.complete());
    const std::string path = tempFolder + "/" + relative;
    // The last slash splits the path, for example "shell/work" into the parent ".../shell" and the
    // name "work".
    const std::size_t slash = path.rfind('/');
    const UniqueFd parent(::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string name = path.substr(slash + 1);
    struct stat status {};
    EXPECT_EQ(::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW), 0) << path;
    const EntryFacts entry{parent.get(), name, relative, status};
    return folder ? picture.judgeFolder(entry) : picture.judgeFile(entry);
}

// Every folder judgment goes through judge with `folder` set to true, using the same sources.
inline KeepReason judgeFolder(const std::string &tempFolder, const std::string &relative,
                              const PictureSources &sources = {})
{
    return judge(tempFolder, relative, true, sources);
}

}  // namespace belmarin::test
