// The cost of one in-use picture, which a long clean takes again every second,
// alone or beside a crowd of processes carrying large environments.
#include "bench/BenchCommon.h"
#include "platform/linux/DirHandle.h"
#include "platform/linux/in-use/InUseFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace belmarin::bench {

namespace {

// What judging one file costs a clean, in nanoseconds: the first file
// directly in `folder`, judged a million times.
double judgeNanoseconds(const std::string &folder)
{
    const UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const DirHandle dir = readFolder(UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    std::string name;
    struct stat status {};
    while (dir && name.empty()) {
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            return 0;
        if (::fstatat(parent.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            name = entry->d_name;
    }
    if (name.empty())
        return 0;
    const InUseFiles picture = InUseFiles::takePicture(folder);
    constexpr int kTimes = 1000000;
    const Stopwatch clock;
    for (int i = 0; i < kTimes; ++i)
        picture.judgeFile({parent.get(), name, name, status});
    return clock.seconds() * 1e9 / kTimes;
}

// Sleeping programs, each started with an environment of about `mebibytes`
// MiB of XAUTHORITY values, as anyone may start them; ended with the object.
class Crowd {
public:
    Crowd(int processes, int mebibytes)
    {
        // One string may hold at most 32 pages; the stack limit caps the rest.
        const std::string value = "XAUTHORITY=/" + std::string(100 * 1024, 'x');
        std::vector<char *> environment(static_cast<std::size_t>(mebibytes) * 1024 / 100, const_cast<char *>(value.c_str()));
        environment.push_back(nullptr);
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                const rlimit stack{RLIM_INFINITY, RLIM_INFINITY};
                ::setrlimit(RLIMIT_STACK, &stack);
                char *argv[] = {const_cast<char *>("sleep"), const_cast<char *>("600"), nullptr};
                ::execve("/bin/sleep", argv, environment.data());
                ::_exit(127);
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
        // Long enough for every program to have replaced itself.
        ::usleep(500 * 1000);
    }
    ~Crowd()
    {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Crowd(const Crowd &) = delete;
    Crowd &operator=(const Crowd &) = delete;

private:
    std::vector<pid_t> pids_;
};

}  // namespace

int runPicture(const Args &args)
{
    if (args.empty() || args.size() > 4 || args.size() == 3) {
        std::fputs("usage: belmarin-bench picture DIR [TIMES [PROCESSES MIB]]\n", stderr);
        return 2;
    }
    const int times = args.size() >= 2 ? std::max(1, std::stoi(args[1])) : 20;
    const int crowdSize = args.size() == 4 ? std::max(0, std::stoi(args[2])) : 0;
    const int crowdMebibytes = args.size() == 4 ? std::max(0, std::stoi(args[3])) : 0;
    const Crowd crowd(crowdSize, crowdMebibytes);
    std::vector<double> milliseconds;
    std::size_t processes = 0;
    bool complete = true;
    for (int i = 0; i < times; ++i) {
        const Stopwatch clock;
        const InUseFiles picture = InUseFiles::takePicture(args[0]);
        milliseconds.push_back(clock.seconds() * 1000);
        processes = picture.processesSeen();
        complete = complete && picture.complete();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const double judge = judgeNanoseconds(args[0]);
    std::printf("processes=%zu crowd=%d crowd_env_mib=%d pictures=%d median_ms=%.2f max_ms=%.2f complete=%d "
                "judge_ns=%.0f peak_rss_kb=%ld\n",
                processes, crowdSize, crowdMebibytes, times, milliseconds[milliseconds.size() / 2], milliseconds.back(),
                complete ? 1 : 0, judge, peakRssKb());
    return complete ? 0 : 1;
}

}  // namespace belmarin::bench
