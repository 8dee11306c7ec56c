// A private temporary folder for one test: TMPDIR points at "tmp" inside a
// scratch folder, and "outside" beside it stands for the rest of the machine.
#pragma once

#include "platform/posix/PosixOsServices.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

namespace belmarin::test {

// The services with a clock set ahead of the machine's: entries made now are
// as old as it is ahead.
class ServicesAt : public PosixOsServices {
public:
    explicit ServicesAt(std::chrono::system_clock::duration ahead) : ahead_(ahead) {}

protected:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now() + ahead_; }

private:
    std::chrono::system_clock::duration ahead_;
};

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
