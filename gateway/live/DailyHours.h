// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An exchange's trading hours as times of its own day, and the period they give on a day.
#include <cstdint>
#include <string>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

// An exchange's regular trading period as times of its own day: seconds after its midnight.
struct DailyHours {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const DailyHours&) const = default;
};
// The hours of a period (whose offset is the exchange's).
DailyHours HoursOf(const TradingPeriod& period);
// The period at these hours on the exchange's day of 'now' (Friday's on a weekend), at its
// offset from UTC now; unknown when 'marketState' ("REGULAR" while it runs; "" when not given)
// says otherwise of now, as on a holiday or a day of other hours.
TradingPeriod PeriodOfDay(const DailyHours& hours, std::int64_t now, std::int64_t gmtOffset,
                          const std::string& marketState);

}  // namespace quotelark::quoteserver
