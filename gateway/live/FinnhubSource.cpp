// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>

#include "KeyedCommon.h"
#include "KeyedJson.h"
#include "KeyedSources.h"
#include "Markets.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

// Looks up a share's price and, when asked, a year of daily closes, with the key sent in a request
// header. The quote request comes first and alone decides success; the candle request follows only
// when history is wanted and no closes are kept. Both share one deadline and the same headers.
constexpr std::int64_t kYearSeconds = 366 * 86400;

}  // namespace

// The wall clock is held beside the base's monotonic clock because the candle range needs calendar
// time, which a monotonic clock cannot give.
FinnhubSource::FinnhubSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                             MonotonicClock clock, WallClock wallClock)
    : KeyedSource(http, std::move(settings), std::move(log), std::move(clock)),
      wallClock_(std::move(wallClock)) {}

SourceAnswer FinnhubSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    const std::string name = symbol.Key();
    // Its symbols are the chart source's: "AAPL", "VOD.L", "7203.T".
    const std::optional<std::string> finnhubSymbol = YahooSymbol(symbol.country, symbol.code);
    if (!finnhubSymbol) return SourceAnswer::Failed("no such market known");
    // Closes kept from an earlier answer spare the second call.
    const std::optional<std::vector<DatedClose>> kept = KeptFor(name, withHistory);
    // A non-empty reason ends the lookup before any request is made.
    if (std::string why = NotAskedNow(withHistory, kept.has_value()); !why.empty()) {
        return SourceAnswer::Failed(why);
    }
    // With the key here, the addresses passed to Fail and AskCloses do not contain it.
    const std::vector<std::string> headers = {"X-Finnhub-Token: " + settings_.key};
    const std::string code = HttpsClient::Escape(*finnhubSymbol);

    const std::string quoteUrl = settings_.base + "/api/v1/quote?symbol=" + code;
    const HttpAnswer answer = http_.Get(quoteUrl, deadline, headers);
    if (!answer.completed) return Fail(name, answer, quoteUrl, answer.error);
    if (answer.status != 200) {
        // 403 is also its answer for a market the key's plan leaves out: that is no refusal of
        // the source as a whole.
        return Fail(name, answer, quoteUrl,
                    FinnhubError(answer.body) + " (status " + std::to_string(answer.status) + ")",
                    answer.status == 401 || answer.status == 429);
    }
    KeyedQuoteReading reading = ReadFinnhubQuote(answer.body);
    // Unlike a 401 or 429, an answer without a usable price is not marked as a refusal, so it
    // counts against this share's lookup only.
    if (reading.kind != KeyedQuoteReading::Kind::Price) {
        return Fail(name, answer, quoteUrl, reading.problem);
    }
    ShareQuote quote = std::move(reading.quote);
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        // Read once, so that the two ends of the range lie exactly 366 days apart, enough to cover
        // a leap year.
        const std::int64_t now = wallClock_();
        const std::string candleUrl = settings_.base + "/api/v1/stock/candle?symbol=" + code +
                                      "&resolution=D&from=" + std::to_string(now - kYearSeconds) +
                                      "&to=" + std::to_string(now);
        quote.closes = AskCloses(name, candleUrl, deadline, headers, [](const HttpAnswer& candles) {
            // A failed status gives no closes and the source's own error text; its body is not
            // read as candles.
            if (candles.status != 200) return KeyedClosesReading{{}, FinnhubError(candles.body)};
            return ReadFinnhubCandles(candles.body);
        });
    }
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
