// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a regular trading period says about asking upstream: while it runs the price can change
// at any moment; outside it the regular price stands until the next one begins.
#include <chrono>
#include <cstdint>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

enum class MarketState { Unknown, Open, Closed };

// The market's state at 'now' (Unix seconds) by its regular period; Unknown without one.
MarketState StateAt(const TradingPeriod& regular, std::int64_t now);

// When the next regular period is expected to begin, after 'now': the period's start on the
// next weekday (in the exchange's own time) at or after now. Holidays are not known: on one, the
// answer asked at the expected start shows the market still closed, and the next weekday is
// expected. 0 without a period.
std::int64_t NextOpen(const TradingPeriod& regular, std::int64_t now);

// How long an answer with this period is used, from 'now': 'open' while the market is open or
// its period is unknown; outside the period 'closed', but never past the next expected start.
std::chrono::seconds FreshFor(const TradingPeriod& regular, std::int64_t now,
                              std::chrono::seconds open, std::chrono::seconds closed);

}  // namespace quotelark::quoteserver
