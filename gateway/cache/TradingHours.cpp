// SPDX-License-Identifier: GPL-3.0-or-later
#include "TradingHours.h"

#include <algorithm>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

// Derives a market's state, next opening and answer lifetime from one known period, by moving its
// start on in whole days and past weekends; nothing is stored between calls.
constexpr std::int64_t kDay = 86400;

// Saturday or Sunday in the exchange's own time.
bool IsWeekend(std::int64_t time, std::int64_t gmtOffset) {
    return WeekdayOf(FloorDiv(time + gmtOffset, kDay)) >= 5;
}

}  // namespace

MarketState StateAt(const TradingPeriod& regular, std::int64_t now) {
    if (!regular.Known()) return MarketState::Unknown;
    return now >= regular.start && now < regular.end ? MarketState::Open : MarketState::Closed;
}

std::int64_t NextOpen(const TradingPeriod& regular, std::int64_t now) {
    if (!regular.Known()) return 0;
    std::int64_t next = regular.start;
    // A start at 08:00 yesterday, seen at 10:00 today, is 26 hours old: 1 whole day plus 1 gives
    // 08:00 tomorrow.
    if (next <= now) next += (FloorDiv(now - next, kDay) + 1) * kDay;
    for (int i = 0; i < 7 && IsWeekend(next, regular.gmtOffset); ++i) next += kDay;
    return next;
}

std::chrono::seconds FreshFor(const TradingPeriod& regular, std::int64_t now,
                              std::chrono::seconds open, std::chrono::seconds closed) {
    if (StateAt(regular, now) != MarketState::Closed) return open;
    const std::chrono::seconds untilOpen{NextOpen(regular, now) - now};
    // At least a second, so an answer is never due at once.
    return std::max(std::chrono::seconds{1}, std::min(closed, untilOpen));
}

}  // namespace quotelark::quoteserver
