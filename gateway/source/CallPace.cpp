// SPDX-License-Identifier: GPL-3.0-or-later
#include "CallPace.h"

#include <algorithm>
#include <limits>

namespace quotelark::quoteserver {

namespace {

using namespace std::chrono_literals;

}  // namespace

CallPace::CallPace(PaceLimits limits, MonotonicClock clock)
    : limits_(limits), clock_(std::move(clock)) {}

// Stops at the first call younger than a day, which relies on calls_ being oldest first. It must
// run before Room, which takes the size of calls_ as the day's count.
void CallPace::Forget(std::chrono::steady_clock::time_point now) {
    while (!calls_.empty() && now - calls_.front() >= 24h) calls_.pop_front();
}

int CallPace::Room(std::chrono::steady_clock::time_point now) const {
    // Without limits the room is the largest int, so only the caller's 'most' counts.
    int room = std::numeric_limits<int>::max();
    if (limits_.perMinute > 0) {
        const auto inMinute =
            std::count_if(calls_.begin(), calls_.end(), [&](auto at) { return now - at < 1min; });
        room = std::min(room, limits_.perMinute - static_cast<int>(inMinute));
    }
    if (limits_.perDay > 0) room = std::min(room, limits_.perDay - static_cast<int>(calls_.size()));
    return room;
}

int CallPace::TakeUpTo(int most, int least) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto now = clock_();
    Forget(now);
    const int calls = std::min(most, Room(now));
    // A refusal records nothing and so uses up no pace. With room for 2, most 5 and least 3 take
    // none; least 1 takes 2.
    if (calls < least || calls <= 0) return 0;
    // A source without limits still keeps its day's count, but not without end.
    for (int i = 0; i < calls; ++i) calls_.push_back(now);
    // Old calls may be dropped early only when no limit is set, as Room would otherwise count too
    // few.
    if (limits_.perDay == 0 && limits_.perMinute == 0) {
        while (calls_.size() > 100000) calls_.pop_front();
    }
    return calls;
}

PaceUse CallPace::Use() {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto now = clock_();
    // Forgetting first makes the size of calls_ the last day's count.
    Forget(now);
    PaceUse use;
    use.limits = limits_;
    use.lastDay = static_cast<int>(calls_.size());
    use.lastMinute = static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](auto at) { return now - at < 1min; }));
    return use;
}

}  // namespace quotelark::quoteserver
