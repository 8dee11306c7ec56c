// A private temporary folder for one test on Windows: TMP points at "tmp"
// inside a scratch folder, and "outside" beside it stands for the rest of the
// machine.
#pragma once

#include "platform/win32/Win32OsServices.h"
#include "platform/win32/Win32Text.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>

namespace belmarin::test {

// The attribute word of `path` itself, never of what a link leads to;
// INVALID_FILE_ATTRIBUTES when there is no such entry.
inline DWORD attributesOf(const std::string &path)
{
    return ::GetFileAttributesW(withLongPathPrefix(toWide(path)).c_str());
}

inline bool exists(const std::string &path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

class TempFolderTest : public ::testing::Test {
protected:
    // Below the temporary folder; "/" in `relative` becomes the separator.
    std::string in(std::string_view relative) const { return scratch / ("tmp/" + std::string(relative)); }

    // Members in this order: TMP is set before the services read it.
    ScratchDir scratch;
    const std::string root = scratch.makeDir("tmp");
    const std::string outside = scratch.makeDir("outside");
    ScopedTmpdir tmpdir{root};
    Win32OsServices os;
};

}  // namespace belmarin::test
