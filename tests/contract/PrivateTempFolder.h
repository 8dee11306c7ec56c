// A private temporary folder for one test, the same on every system: the
// system's variable (TMPDIR, TMP) points at "tmp" inside a scratch folder,
// and "outside" beside it stands for the rest of the machine.
#pragma once

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace belmarin::test {

template <class Services>
class PrivateTempFolderTest : public ::testing::Test {
protected:
    // Below the temporary folder; "/" in `relative` becomes the separator.
    std::string in(std::string_view relative) const { return scratch / ("tmp/" + std::string(relative)); }

    // Members in this order: the variable is set before the services read it.
    ScratchDir scratch;
    const std::string root = scratch.makeDir("tmp");
    const std::string outside = scratch.makeDir("outside");
    ScopedTmpdir tmpdir{root};
    Services os;
};

}  // namespace belmarin::test
