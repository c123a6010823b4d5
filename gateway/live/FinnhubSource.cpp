#include <chrono>

#include "KeyedCommon.h"
#include "KeyedSources.h"
#include "Markets.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

constexpr std::int64_t kYearSeconds = 366 * 86400;

// What is wrong with a failed answer: its own "error" text when it gives one.
std::string ErrorOf(const HttpAnswer& answer) {
    const nlohmann::json json = ParseBody(answer.body);
    if (json.is_object() && json.contains("error") && json["error"].is_string()) {
        return json["error"].get<std::string>();
    }
    if (json.is_discarded()) return "the answer is not JSON";
    return "not a success";
}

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
        const bool refused = answer.status == 401 || answer.status == 429 || answer.status == 403;
        // 403 is also its answer for a market the key's plan leaves out: that is no refusal of
        // the source as a whole.
        return fail(answer, quoteUrl,
                    ErrorOf(answer) + " (status " + std::to_string(answer.status) + ")",
                    refused && answer.status != 403);
    }
    // {"c":261.74,"d":-0.58,"dp":-0.22,"h":263.31,"l":260.68,"o":261.07,"pc":262.32,"t":1582641000}
    const nlohmann::json json = ParseBody(answer.body);
    if (!json.is_object()) return fail(answer, quoteUrl, "the answer is not a JSON object");
    const std::optional<double> price = json.contains("c") ? NumberOf(json["c"]) : std::nullopt;
    // An unknown symbol is answered with zeros.
    if (!price || *price <= 0) return fail(answer, quoteUrl, "no price in the answer");

    ShareQuote quote;
    quote.price = PriceText(*price);
    if (json.contains("d")) {
        if (const std::optional<double> change = NumberOf(json["d"])) {
            quote.change = ChangeText(*change);
        }
    }
    if (json.contains("t")) {
        if (const std::optional<double> time = NumberOf(json["t"]); time && *time > 0) {
            quote.marketTime = static_cast<std::int64_t>(*time);
        }
    }
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::int64_t now = wallClock_();
        const std::string candleUrl = settings_.base + "/api/v1/stock/candle?symbol=" + code +
                                      "&resolution=D&from=" + std::to_string(now - kYearSeconds) +
                                      "&to=" + std::to_string(now);
        const HttpAnswer candles = http_.Get(candleUrl, deadline, headers);
        // {"c":[...],"h":[...],"l":[...],"o":[...],"s":"ok","t":[...],"v":[...]}, or
        // {"s":"no_data"}. Without closes the price still stands.
        const nlohmann::json series =
            candles.completed && candles.status == 200 ? ParseBody(candles.body) : nlohmann::json();
        if (!candles.completed) {
            LogFailure(log_, settings_.key, name, candleUrl, 0, candles.error);
        } else if (!series.is_object() || series.value("s", "") != "ok" ||
                   !series["c"].is_array() || !series["t"].is_array() ||
                   series["c"].size() != series["t"].size()) {
            LogFailure(log_, settings_.key, name, candleUrl, candles.status,
                       candles.status == 200 ? "no daily closes in the answer" : ErrorOf(candles));
        } else {
            for (std::size_t i = 0; i < series["c"].size(); ++i) {
                const std::optional<double> close = NumberOf(series["c"][i]);
                const std::optional<double> time = NumberOf(series["t"][i]);
                if (!close || !time) continue;
                const auto day =
                    static_cast<std::int32_t>(FloorDiv(static_cast<std::int64_t>(*time), 86400));
                if (!quote.closes.empty() && quote.closes.back().day >= day) continue;
                quote.closes.push_back({day, *close});
            }
        }
    }
    if (withHistory && !kept && !quote.closes.empty()) closes_.Keep(name, quote.closes);
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
