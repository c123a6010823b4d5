// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatedSource.h"

#include <cstdio>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

// Turns the price model's numbers into quote answers. A lookup settles the codes without a quote
// first, then reads the current step once, so that price, change and history agree even if the
// clock moves on meanwhile.
constexpr int kYearOfWeekdays = 261;

bool IsWeekday(std::int32_t day) { return WeekdayOf(day) < 5; }

}  // namespace

// The model is kept by reference and must outlive this source.
SimulatedSource::SimulatedSource(const PriceModel& model, DateClock today, WallClock wallClock)
    : model_(model), today_(std::move(today)), wallClock_(std::move(wallClock)) {}

SourceAnswer SimulatedSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                           Deadline /*deadline*/) {
    if (symbol.code == kCodeNoPage) return SourceAnswer::NotFound("no such share");
    if (symbol.code == kCodeNoPrice) return SourceAnswer::Failed("no price for this share");

    const std::string key = symbol.Key();
    const std::int64_t step = model_.CurrentStep();
    const double price = model_.PriceAt(key, step);
    ShareQuote quote;
    quote.price = FormatPrice(price);
    if (symbol.code == kCodeEmpty) quote.price.clear();
    // Adding 1000 makes sure there is a thousands comma: 5.00 becomes "1,005.00".
    if (symbol.code == kCodeComma) quote.price = FormatPriceGrouped(price + 1000.0);
    char change[32];
    // The change is against the step before, always signed: 12.30 after 12.45 gives "-0.15".
    std::snprintf(change, sizeof change, "%+.2f", price - model_.PriceAt(key, step - 1));
    quote.change = change;
    quote.servedBy = kSimulatedSourceName;
    quote.answeredAt = wallClock_();

    if (withHistory) {
        const std::vector<double> prices = model_.History(key, step, kYearOfWeekdays, 1);
        quote.closes.resize(prices.size());
        std::int32_t day = today_();
        // Fills from the newest close backwards, skipping weekends: if today is a Sunday, the last
        // close is dated Friday.
        for (std::size_t i = prices.size(); i-- > 0;) {
            while (!IsWeekday(day)) --day;
            quote.closes[i] = {day--, prices[i]};
        }
    }
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
