// SPDX-License-Identifier: GPL-3.0-or-later
#include "DailyHours.h"

#include "Text.h"

namespace quotelark::quoteserver {

// Turns a trading period into seconds after the exchange's own midnight, and puts such hours back
// on a given day.
DailyHours HoursOf(const TradingPeriod& period) {
    const std::int64_t start = FloorDiv(period.start + period.gmtOffset, 86400);
    const std::int64_t startOfDay = period.start + period.gmtOffset - start * 86400;
    // The end is start plus duration, so a session running past midnight ends above 86400 instead
    // of wrapping round.
    return {startOfDay, startOfDay + (period.end - period.start)};
}

TradingPeriod PeriodOfDay(const DailyHours& hours, std::int64_t now, std::int64_t gmtOffset,
                          const std::string& marketState) {
    std::int64_t day = FloorDiv(now + gmtOffset, 86400);
    const int mondayFirst = WeekdayOf(day);
    // Days count from Monday as 0: Saturday (5) goes back one day, Sunday (6) two.
    if (mondayFirst >= 5) day -= mondayFirst - 4;
    TradingPeriod period{day * 86400 + hours.start - gmtOffset, day * 86400 + hours.end - gmtOffset,
                         gmtOffset};
    if (!period.Known()) return {};
    const bool runs = now >= period.start && now < period.end;
    if (!marketState.empty() && runs != (marketState == "REGULAR")) return {};
    return period;
}

}  // namespace quotelark::quoteserver
