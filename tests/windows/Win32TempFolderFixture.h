// A private temporary folder for one test on Windows (see
// tests/contract/PrivateTempFolder.h), with what Windows tests ask of entries.
#pragma once

#include "platform/win32/Win32OsServices.h"
#include "platform/win32/Win32Text.h"
#include "tests/contract/PrivateTempFolder.h"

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

using TempFolderTest = PrivateTempFolderTest<Win32OsServices>;

}  // namespace belmarin::test
