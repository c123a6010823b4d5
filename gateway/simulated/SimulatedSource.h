// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "PriceModel.h"
#include "QuoteSource.h"

namespace quotelark::quoteserver {

// Share codes that make the simulation answer in a particular way, for any country:
inline constexpr const char* kCodeNoPage =
    "NOPAGE";  // no such share: a page that is not a quote page
inline constexpr const char* kCodeNoPrice = "NOPRICE";  // no price: a quote page without one
inline constexpr const char* kCodeEmpty = "EMPTY";      // an empty price
inline constexpr const char* kCodeComma = "COMMA";      // a price above 1,000 with a comma

// The source's name on the quote pages it serves.
inline constexpr const char* kSimulatedSourceName = "Simulated";

// The simulated prices as a quote source. The history holds one close per step of the model,
// dated on the weekdays of the year that ends today, the newest being the current price. Each
// price is served by kSimulatedSourceName, answered at the moment it is asked.
class SimulatedSource : public QuoteSource {
  public:
    explicit SimulatedSource(const PriceModel& model, DateClock today = UtcToday,
                             WallClock wallClock = UnixNow);
    // Answers at once: the deadline does not matter.
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;

  private:
    const PriceModel& model_;
    DateClock today_;
    WallClock wallClock_;
};

}  // namespace quotelark::quoteserver
