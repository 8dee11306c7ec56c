// The desktop entry as it stands in the source tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kEntry =
    std::filesystem::path(BELMARIN_SOURCE_DIR) / "packaging" / "io.github.belmarin.Belmarin.desktop";

TEST(DesktopEntry, PassesTheValidator)
{
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // Not a word: hints and warnings count as much as errors.
    const std::string command = "desktop-file-validate '" + kEntry.string() + "' 2>&1";
    std::string said;
    FILE *validator = ::popen(command.c_str(), "r");
    ASSERT_NE(validator, nullptr);
    for (int c; (c = std::fgetc(validator)) != EOF;)
        said += static_cast<char>(c);
    EXPECT_EQ(::pclose(validator), 0) << command;
    EXPECT_EQ(said, "") << command;
}

}  // namespace
