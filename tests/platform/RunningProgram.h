// A real program running while a test looks on: /proc shows its environment
// as it was given at start, which only exec sets.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace belmarin::test {

class RunningProgram {
public:
    // Starts `sleep` with exactly `environment` ("NAME=value" each) in
    // `workingFolder`, and returns once it runs.
    explicit RunningProgram(const std::vector<std::string> &environment, const std::string &workingFolder = "/")
    {
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0)
            return;
        std::vector<char *> envp;
        for (const std::string &entry : environment)
            envp.push_back(const_cast<char *>(entry.c_str()));
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            char *argv[] = {const_cast<char *>("sleep"), const_cast<char *>("600"), nullptr};
            if (::chdir(workingFolder.c_str()) == 0)
                ::execve("/bin/sleep", argv, envp.data());
            [[maybe_unused]] const ssize_t written = ::write(started[1], "!", 1);
            ::_exit(127);
        }
        ::close(started[1]);
        // The pipe closes on exec; a byte means the program did not start.
        char failed = 0;
        running_ = pid_ > 0 && ::read(started[0], &failed, 1) == 0;
        ::close(started[0]);
    }
    ~RunningProgram() { stop(); }
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    bool running() const { return running_; }
    pid_t pid() const { return pid_; }

    void stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        running_ = false;
    }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// The id of a process that has ended.
inline pid_t endedProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

}  // namespace belmarin::test
