// Entry of the tests that drive windows: one application object, offscreen
// unless the environment says otherwise.
#include <QApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

int main(int argc, char *argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Without a runtime folder Qt makes one in the machine's temporary
    // folder; keep it below the build tree with the tests' other files.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string root = BELMARIN_SCRATCH_ROOT;
        const std::string runtime = root + "/runtime";
        // The scratch root stays open to all: the tests that act as another
        // user work in folders below it, whichever program made it first.
        ::mkdir(root.c_str(), 0755);
        ::mkdir(runtime.c_str(), 0700);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // No settings file of the machine's own reaches the windows.
    const std::string noSettings = std::string(BELMARIN_SCRATCH_ROOT) + "/no-settings";
    ::setenv("XDG_CONFIG_HOME", noSettings.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
