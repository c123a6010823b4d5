// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A source's free tier as a pace of calls: so many a minute, so many a day. A call that would go
// past either is not made, and the source is passed over until the pace has room again.
#include <chrono>
#include <deque>
#include <mutex>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

struct PaceLimits {
    int perMinute = 0;  // 0: no limit by the minute
    int perDay = 0;     // 0: no limit by the day
};

// What a pace has used, for the status page.
struct PaceUse {
    int lastMinute = 0;
    int lastDay = 0;
    PaceLimits limits;
};

class CallPace {
  public:
    explicit CallPace(PaceLimits limits, MonotonicClock clock = SteadyNow);
    // Takes as many calls as the pace has room for now (the minute and the day before this
    // moment), 'most' at the most; none unless it has room for 'least'. How many it took. Safe
    // to call from several threads.
    int TakeUpTo(int most, int least);
    PaceUse Use();

  private:
    void Forget(std::chrono::steady_clock::time_point now);
    int Room(std::chrono::steady_clock::time_point now) const;  // under the lock

    PaceLimits limits_;
    MonotonicClock clock_;
    std::mutex mutex_;
    std::deque<std::chrono::steady_clock::time_point> calls_;  // of the last day, oldest first
};

}  // namespace quotelark::quoteserver
