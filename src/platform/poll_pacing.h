// SPDX-License-Identifier: MIT
// How many keyboard polls a backend grants (Platform::GrantQuietPolls) between two looks at its
// clock. A calculation polls after every sample, from a few nanoseconds to a microsecond or more
// apart, and a look at the clock costs far more than a counter, so a backend looks about once
// per check interval: the count doubles while looks come much sooner than that and halves while
// they come much later, following the rate of the polls.
#pragma once

#include <algorithm>

namespace orvane {

class PollPacing {
  public:
    static constexpr long kMostPollsPerCheck = 1 << 16;

    // `since` is the time from the previous look to this one, `interval` the check interval,
    // in any one unit. Returns the polls to grant until the next look.
    template <typename Duration>
    long NextGrant(Duration since, Duration interval) {
        if (since < interval / 2) {
            polls_per_check_ = std::min(2 * polls_per_check_, kMostPollsPerCheck);
        } else if (since > 2 * interval) {
            polls_per_check_ = std::max(polls_per_check_ / 2, 1L);
        }
        return polls_per_check_ - 1;
    }
    // Polls to grant when the clock is not looked at.
    long grant() const { return polls_per_check_ - 1; }

  private:
    long polls_per_check_ = 32;
};

}  // namespace orvane
