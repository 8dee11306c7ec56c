// Users other than the one running the tests, for the rows about whose
// entries are changed and whose processes can be looked at. Tests run as
// root in CI; elsewhere those rows skip.
#pragma once

#include "tests/platform/ChildProcess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace belmarin::test {

// Ids no account on a test machine uses.
inline constexpr uid_t kUser = 61001;
inline constexpr uid_t kOtherUser = 61002;

// What a check run as another user exits with when it cannot become them.
inline constexpr int kCannotSwitchUser = 77;

inline bool canSwitchUser() { return ::geteuid() == 0; }

// Drops every privilege for good and becomes `user` (group of the same id).
inline bool becomeUser(uid_t user)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 && ::setresuid(user, user, user) == 0;
}

// Runs `check` as `user` in a child and gives its exit status.
inline int exitStatusAsUser(uid_t user, const std::function<int()> &check)
{
    return exitStatusInChild([&] { return becomeUser(user) ? check() : kCannotSwitchUser; });
}

// Hands `path` (not following a link) to `user`.
inline bool giveTo(const std::string &path, uid_t user) { return ::lchown(path.c_str(), user, user) == 0; }

}  // namespace belmarin::test
