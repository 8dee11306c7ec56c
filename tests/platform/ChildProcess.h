// Another process for tests that need one: something a child holds while the
// test looks on, or a check run where the test process must not be changed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace belmarin::test {

// The child runs `setUp`, tells whether it worked, then keeps what it set up
// until the object is destroyed or release() is called.
class HeldByChild {
public:
    explicit HeldByChild(const std::function<bool()> &setUp)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(hold) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const char worked = setUp() ? '1' : '0';
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &worked, 1);
            char ignored;
            // Returns at end of file, when the parent lets go.
            [[maybe_unused]] const ssize_t read = ::read(hold[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char worked = '0';
        ready_ = pid_ > 0 && ::read(ready[0], &worked, 1) == 1 && worked == '1';
        ::close(ready[0]);
    }
    ~HeldByChild() { release(); }
    HeldByChild(const HeldByChild &) = delete;
    HeldByChild &operator=(const HeldByChild &) = delete;

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }

    // Ends the child and waits for it.
    void release()
    {
        if (hold_ >= 0)
            ::close(hold_);
        hold_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool ready_ = false;
};

// Runs `check` in a child and gives its result: its exit status, or -1 when
// the child could not run or did not exit normally.
inline int exitStatusInChild(const std::function<int()> &check)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(check());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace belmarin::test
