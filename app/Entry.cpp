#include "app/Program.h"
#include "platform/linux/RuntimeFolder.h"
#include "platform/SystemServices.h"

#include <BelmarinVersion.h>

#include <QApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: belmarin [--help | --version]\n"
    "Opens a window that reports on and empties the temporary folder\n"
    "($TMPDIR, else /tmp): Scan counts, View lists, Clean deletes.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "The same from a terminal or a timer: belmarin-cli (see belmarin-cli --help).\n";

// Answers --help and --version on the terminal, before Qt looks for a
// display; nullopt when the window is wanted.
std::optional<int> answerOnTerminal(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help")
            std::cout << kUsage;
        else if (argument == "--version")
            std::cout << belmarin::versionText("belmarin");
        else
            continue;
        return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    return std::nullopt;
}

// False only when no display can be there: Qt would abort on finding none.
// A platform chosen by name (QT_QPA_PLATFORM, -platform) is Qt's to judge.
bool displayMayBeThere(int argc, char *argv[])
{
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        if (const char *value = std::getenv(variable); value && *value)
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    // Without WAYLAND_DISPLAY a Wayland client tries wayland-0 in the runtime folder.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat socket {};
    return runtime && *runtime && ::stat((std::string(runtime) + "/wayland-0").c_str(), &socket) == 0 &&
           S_ISSOCK(socket.st_mode);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (const auto status = answerOnTerminal(argc, argv))
        return *status;
    if (!displayMayBeThere(argc, argv)) {
        std::cerr << "belmarin: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "belmarin-cli works without one\n";
        return EXIT_FAILURE;
    }
    // Before the application object, which settles where Qt keeps its files:
    // without a runtime folder it would make one in the temporary folder.
    if (!belmarin::provideRuntimeFolder()) {
        std::cerr << "belmarin: no private runtime folder for the window (XDG_RUNTIME_DIR is not set, and neither "
                     "/run/user/"
                  << ::geteuid()
                  << " nor a cache folder in a home folder will do); set XDG_RUNTIME_DIR to a folder of your own "
                     "with mode 0700, outside the temporary folder\n";
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    const auto os = belmarin::makeSystemServices();
    return belmarin::runProgram(*os);
}
