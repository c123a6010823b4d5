#include <chrono>

#include "KeyedCommon.h"
#include "KeyedJson.h"
#include "KeyedSources.h"
#include "Markets.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

constexpr std::int64_t kYearSeconds = 366 * 86400;

}  // namespace

FinnhubSource::FinnhubSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                             MonotonicClock clock, WallClock wallClock)
    : http_(http),
      settings_(std::move(settings)),
      log_(std::move(log)),
      pace_(settings_.pace, clock),
      closes_(std::move(clock)),
      wallClock_(std::move(wallClock)) {
    settings_.base = WithoutTrailingSlash(settings_.base);
}

SourceAnswer FinnhubSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    const std::string name = symbol.Key();
    // Its symbols are the chart source's: "AAPL", "VOD.L", "7203.T".
    const std::optional<std::string> finnhubSymbol = YahooSymbol(symbol.country, symbol.code);
    if (!finnhubSymbol) return SourceAnswer::Failed("no such market known");
    // Closes kept from an earlier answer spare the second call.
    const std::optional<std::vector<DatedClose>> kept =
        withHistory ? closes_.Find(name) : std::nullopt;
    if (std::string why =
            NotAskedBecause(settings_.key, pace_, withHistory && !kept ? 2 : 1, settings_.pace);
        !why.empty()) {
        return SourceAnswer::Failed(why);
    }
    const std::vector<std::string> headers = {"X-Finnhub-Token: " + settings_.key};
    const std::string code = HttpsClient::Escape(*finnhubSymbol);

    const std::string quoteUrl = settings_.base + "/api/v1/quote?symbol=" + code;
    const HttpAnswer answer = http_.Get(quoteUrl, deadline, headers);
    auto fail = [&](const HttpAnswer& failed, const std::string& url, const std::string& why,
                    bool refused = false) {
        LogFailure(log_, settings_.key, name, url, failed.status, why);
        SourceAnswer result = FailedRequest(failed, WithoutKey(why, settings_.key));
        result.refused = refused;
        return result;
    };
    if (!answer.completed) return fail(answer, quoteUrl, answer.error);
    if (answer.status != 200) {
        // 403 is also its answer for a market the key's plan leaves out: that is no refusal of
        // the source as a whole.
        return fail(answer, quoteUrl,
                    FinnhubError(answer.body) + " (status " + std::to_string(answer.status) + ")",
                    answer.status == 401 || answer.status == 429);
    }
    KeyedQuoteReading reading = ReadFinnhubQuote(answer.body);
    if (reading.kind != KeyedQuoteReading::Kind::Price) {
        return fail(answer, quoteUrl, reading.problem);
    }
    ShareQuote quote = std::move(reading.quote);
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::int64_t now = wallClock_();
        const std::string candleUrl = settings_.base + "/api/v1/stock/candle?symbol=" + code +
                                      "&resolution=D&from=" + std::to_string(now - kYearSeconds) +
                                      "&to=" + std::to_string(now);
        const HttpAnswer candles = http_.Get(candleUrl, deadline, headers);
        // Without closes the price still stands.
        if (!candles.completed) {
            LogFailure(log_, settings_.key, name, candleUrl, 0, candles.error);
        } else if (candles.status != 200) {
            LogFailure(log_, settings_.key, name, candleUrl, candles.status,
                       FinnhubError(candles.body));
        } else if (KeyedClosesReading closes = ReadFinnhubCandles(candles.body);
                   closes.closes.empty()) {
            LogFailure(log_, settings_.key, name, candleUrl, candles.status, closes.problem);
        } else {
            quote.closes = std::move(closes.closes);
        }
    }
    if (withHistory && !kept && !quote.closes.empty()) closes_.Keep(name, quote.closes);
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
