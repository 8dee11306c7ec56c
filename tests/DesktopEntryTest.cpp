// The desktop entry as it stands in the source tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kEntry =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "packaging" / "io.github.belmarin.Belmarin.desktop";

TEST(DesktopEntry, PassesTheValidator)
{
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const std::string command = "desktop-file-validate '" + kEntry.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
