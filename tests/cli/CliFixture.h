// Runs the real belmarin-cli as a user would, in a child process, against a
// private temporary folder, settings folder and home below the build tree.
#pragma once

#include "platform/linux/DeleteJudge.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ScratchDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace belmarin::test {

struct CliResult : ProgramOutput {
    nlohmann::json json() const { return nlohmann::json::parse(out); }
};

// The kernel sets an entry's status-change time to now, and no call moves it
// back, so an old entry is made by running the command with its clock moved
// ahead instead (libfaketime). Entries' times are left as the kernel gives them.
inline constexpr const char *kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
inline constexpr const char *kNoFakeTime = "libfaketime is not installed (package faketime)";

inline bool canMoveClock() { return ::access(kFakeTimeLibrary, R_OK) == 0; }

// The environment that runs the command with its clock `ahead` of the real one.
inline std::map<std::string, std::string> clockAhead(std::chrono::seconds ahead)
{
    return {{"LD_PRELOAD", kFakeTimeLibrary},
            {"FAKETIME", "+" + std::to_string(ahead.count())},
            {"NO_FAKE_STAT", "1"},
            // A sanitizer's runtime must come first, and here it cannot.
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

// Sets both the access and the change time of `path` ahead of now: to a
// command whose clock is that far ahead, the file was used a moment ago.
inline bool usedLater(const std::string &path, std::chrono::seconds later)
{
    const auto when = std::chrono::system_clock::now() + later;
    const auto sinceEpoch = when.time_since_epoch();
    const timespec at{static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count()), 0};
    const timespec times[2] = {at, at};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Just past the grace an ordinary user's clean gives a folder that changed
// lately: entries made now are this old to a command run with clockAhead().
inline constexpr std::chrono::seconds kPastFolderGrace = kHiddenUseGrace + std::chrono::minutes(1);

class CliTest : public ::testing::Test {
protected:
    CliTest()
        : tmp(scratch.makeDir("tmp")), config(scratch.makeDir("config")), home(scratch.makeDir("home"))
    {
        environment["TMPDIR"] = tmp;
        environment["XDG_CONFIG_HOME"] = config;
        environment["HOME"] = home;
    }

    // Runs belmarin-cli with `args` and `environment` (the test's own
    // environment otherwise) and collects what it printed.
    CliResult run(const std::vector<std::string> &args) const { return finish(start(args)); }

    // Starts belmarin-cli in a child process; finish() waits for it.
    pid_t start(const std::vector<std::string> &args) const
    {
        ProgramStart program{{BELMARIN_CLI}, {}, scratch / "stdout", scratch / "stderr", inChild};
        program.args.insert(program.args.end(), args.begin(), args.end());
        for (char **variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            if (!environment.contains(entry.substr(0, entry.find('='))))
                program.environment.push_back(entry);
        }
        for (const auto &[name, value] : environment)
            program.environment.push_back(name + "=" + value);
        return startProgram(std::move(program));
    }

    CliResult finish(pid_t child) const { return {finishProgram(child, scratch / "stdout", scratch / "stderr")}; }

    // Runs the command from now on with its clock kPastFolderGrace ahead, so
    // that the folders a test has just made go for an ordinary user, who
    // never sees every process, as they do for root, who does. An age rule
    // in days still tells the test's entries young; one in minutes does not.
    // False where the clock cannot be moved (kNoFakeTime).
    bool clockPastFolderGrace()
    {
        if (!canMoveClock())
            return false;
        for (const auto &[name, value] : clockAhead(kPastFolderGrace))
            environment.insert_or_assign(name, value);
        return true;
    }

    // Every entry below the temporary folder with its size and change time:
    // equal snapshots mean nothing was touched.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> entries;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(tmp)) {
            struct stat status {};
            ::lstat(entry.path().c_str(), &status);
            entries[entry.path().string()] = std::to_string(status.st_size) + " " +
                                             std::to_string(status.st_mtim.tv_sec) + " " +
                                             std::to_string(status.st_mode);
        }
        return entries;
    }

    // A file of `size` bytes below the temporary folder; its full path.
    std::string file(std::string_view relative, std::uint64_t size = 1) const
    {
        return scratch.makeFile("tmp/" + std::string(relative), size);
    }

    // Empties the temporary folder, for the next case of a table.
    void emptyTempFolder() const
    {
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directory(tmp);
    }

    void writeSettings(const std::string &text) const
    {
        std::filesystem::create_directories(config + "/belmarin");
        std::ofstream(config + "/belmarin/belmarin.conf") << text;
    }

    // Runs a clean with `args` under the settings `settings`, which must
    // refuse at once: status 2, nothing on stdout, nothing changed. Gives
    // its messages, with "CONF" for the settings file's path.
    std::string refusedClean(const std::string &settings, const std::vector<std::string> &args) const
    {
        writeSettings(settings);
        file("old");
        const auto before = snapshot();
        std::vector<std::string> command{"clean"};
        command.insert(command.end(), args.begin(), args.end());
        const CliResult result = run(command);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(snapshot(), before);
        std::string err = result.err;
        const std::string conf = config + "/belmarin/belmarin.conf";
        for (std::size_t at = err.find(conf); at != std::string::npos; at = err.find(conf))
            err.replace(at, conf.size(), "CONF");
        return err;
    }

    // The "kept" list of a clean's JSON report: each entry's path, relative
    // to the temporary folder, with its reason.
    std::map<std::string, std::string> keptReasons(const nlohmann::json &report) const
    {
        std::map<std::string, std::string> kept;
        for (const auto &entry : report.at("kept"))
            kept[entry.at("path").get<std::string>().substr(tmp.size() + 1)] = entry.at("reason");
        return kept;
    }

    bool exists(std::string_view relative) const
    {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(tmp + "/" + std::string(relative), error));
    }

    ScratchDir scratch;
    const std::string tmp;
    const std::string config;
    const std::string home;
    std::map<std::string, std::string> environment;
    // Runs in the command's process just before it starts, stdout and stderr
    // already in place (to change its user, namespace or stdout); false
    // ends it with kChildSetUpFailed.
    std::function<bool()> inChild;
};

}  // namespace belmarin::test
