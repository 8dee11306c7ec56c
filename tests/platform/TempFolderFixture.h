// A private temporary folder for one test: TMPDIR points at "tmp" inside a
// scratch folder, and "outside" beside it stands for the rest of the machine.
#pragma once

#include "platform/PosixOsServices.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace belmarin::test {

class TempFolderTest : public ::testing::Test {
protected:
    // Below the temporary folder.
    std::string in(std::string_view relative) const { return root + "/" + std::string(relative); }

    static bool exists(const std::string &path)
    {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0;
    }

    static mode_t permissionsOf(const std::string &path)
    {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }

    // Members in this order: TMPDIR is set before the services read it.
    ScratchDir scratch;
    const std::string root = scratch.makeDir("tmp");
    const std::string outside = scratch.makeDir("outside");
    ScopedTmpdir tmpdir{root};
    PosixOsServices os;
};

}  // namespace belmarin::test
