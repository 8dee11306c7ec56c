// Runs one of the built programs as a user starts it, in a child process,
// with stdout and stderr written to files that are read back once it ends.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace belmarin::test {

// What the program's process exits with when the set-up in the child failed.
inline constexpr int kChildSetUpFailed = 126;

struct ProgramOutput {
    int status = -1;  // the exit status; -1 when the program did not exit (a signal ended it)
    std::string out;
    std::string err;
};

inline std::string readWholeFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Where a program's stdout and stderr go, and how it is started.
struct ProgramStart {
    std::vector<std::string> args;         // the program's path first
    std::vector<std::string> environment;  // NAME=value, all the program gets
    std::string outPath;
    std::string errPath;
    // Runs in the child just before the program starts, stdout and stderr
    // already in place; false ends the child with kChildSetUpFailed.
    std::function<bool()> inChild;
};

// Starts the program; finishProgram() waits for it.
inline pid_t startProgram(ProgramStart start)
{
    std::vector<char *> argv;
    for (std::string &arg : start.args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &entry : start.environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(start.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(start.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(127);
        if (start.inChild && !start.inChild())
            ::_exit(kChildSetUpFailed);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

inline ProgramOutput finishProgram(pid_t child, const std::string &outPath, const std::string &errPath)
{
    ProgramOutput output;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        output.status = WEXITSTATUS(status);
    output.out = readWholeFile(outPath);
    output.err = readWholeFile(errPath);
    return output;
}

}  // namespace belmarin::test
