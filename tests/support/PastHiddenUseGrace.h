// The Linux services judging against a clock set past the grace an ordinary
// user's clean gives folders that changed lately (kHiddenUseGrace): a tree a
// test has just made is then as old to an ordinary user as it is to root,
// whose clean sees every process and gives no grace, and its emptied folders
// go for both.
#pragma once

#include "platform/linux/DeleteJudge.h"

#include <chrono>

namespace belmarin::test {

// Entries made now are kAhead old to these services, for a minimum age too:
// a test that keeps a new entry for its age asks for a longer one.
template <class Services>
class PastHiddenUseGrace : public Services {
public:
    static constexpr std::chrono::minutes kAhead = kHiddenUseGrace + std::chrono::minutes(1);

    using Services::Services;

protected:
    std::chrono::system_clock::time_point now() const override { return Services::now() + kAhead; }
};

}  // namespace belmarin::test
