// A private temporary folder for one test on POSIX (see
// tests/contract/PrivateTempFolder.h), with what POSIX tests ask of entries.
#pragma once

#include "platform/linux/LinuxOsServices.h"
#include "tests/contract/PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

namespace belmarin::test {

// The services with a clock set ahead of the machine's: entries made now are
// as old as it is ahead.
class ServicesAt : public LinuxOsServices {
public:
    explicit ServicesAt(std::chrono::system_clock::duration ahead) : ahead_(ahead) {}

protected:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now() + ahead_; }

private:
    std::chrono::system_clock::duration ahead_;
};

// `Services` is the type of the test's `os`: the plain services for most.
template <class Services>
class TempFolderTestWith : public PrivateTempFolderTest<Services> {
protected:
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
};

using TempFolderTest = TempFolderTestWith<LinuxOsServices>;

}  // namespace belmarin::test
