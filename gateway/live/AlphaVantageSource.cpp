#include <map>

#include "KeyedCommon.h"
#include "KeyedJson.h"
#include "KeyedSources.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

}  // namespace

std::optional<std::string> AlphaVantageSymbol(const std::string& country, const std::string& code) {
    static const std::map<std::string, std::string> suffixes = {
        {"US", ""}, {"GB", ".LON"}, {"DE", ".DEX"}, {"CA", ".TRT"}, {"IN", ".BSE"}, {"CN", ".SHH"},
    };
    const std::string upper = UpperCase(country);
    const auto found = suffixes.find(upper);
    if (found == suffixes.end() || code.empty()) return std::nullopt;
    std::string suffix = found->second;
    if (upper == "CN" && (code[0] == '0' || code[0] == '2' || code[0] == '3')) suffix = ".SHZ";
    return UpperCase(code) + suffix;
}

AlphaVantageSource::AlphaVantageSource(HttpsClient& http, KeyedSourceSettings settings,
                                       FailureLog log, MonotonicClock clock)
    : http_(http),
      settings_(std::move(settings)),
      log_(std::move(log)),
      pace_(settings_.pace, clock),
      closes_(std::move(clock)) {
    settings_.base = WithoutTrailingSlash(settings_.base);
}

SourceAnswer AlphaVantageSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                              Deadline deadline) {
    const std::string name = symbol.Key();
    const std::optional<std::string> avSymbol = AlphaVantageSymbol(symbol.country, symbol.code);
    if (!avSymbol) return SourceAnswer::Failed("no such market known");
    // Closes kept from an earlier answer spare the second call.
    const std::optional<std::vector<DatedClose>> kept =
        withHistory ? closes_.Find(name) : std::nullopt;
    if (std::string why =
            NotAskedBecause(settings_.key, pace_, withHistory && !kept ? 2 : 1, settings_.pace);
        !why.empty()) {
        return SourceAnswer::Failed(why);
    }
    // The key goes in the query: these addresses are logged with it hidden (LogFailure).
    auto address = [&](const char* function) {
        return settings_.base + "/query?function=" + function +
               "&symbol=" + HttpsClient::Escape(*avSymbol) +
               "&apikey=" + HttpsClient::Escape(settings_.key);
    };
    auto fail = [&](const HttpAnswer& failed, const std::string& url, const std::string& why,
                    bool refused = false) {
        LogFailure(log_, settings_.key, name, url, failed.status, why);
        SourceAnswer result = FailedRequest(failed, WithoutKey(why, settings_.key));
        result.refused = refused;
        return result;
    };
    const std::string quoteUrl = address("GLOBAL_QUOTE");
    const HttpAnswer answer = http_.Get(quoteUrl, deadline);
    if (!answer.completed) return fail(answer, quoteUrl, answer.error);
    if (answer.status != 200) {
        return fail(answer, quoteUrl,
                    "not a success (status " + std::to_string(answer.status) + ")",
                    answer.status == 401 || answer.status == 429);
    }
    // Its limits and errors come with status 200.
    KeyedQuoteReading reading = ReadAlphaVantageQuote(answer.body);
    if (reading.kind != KeyedQuoteReading::Kind::Price) {
        return fail(answer, quoteUrl, reading.problem,
                    reading.kind == KeyedQuoteReading::Kind::Refused);
    }
    ShareQuote quote = std::move(reading.quote);
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::string seriesUrl = address("TIME_SERIES_DAILY");
        const HttpAnswer series = http_.Get(seriesUrl, deadline);
        // The last hundred days. Without closes the price still stands.
        if (!series.completed) {
            LogFailure(log_, settings_.key, name, seriesUrl, 0, series.error);
        } else if (KeyedClosesReading closes = ReadAlphaVantageSeries(series.body);
                   closes.closes.empty()) {
            LogFailure(log_, settings_.key, name, seriesUrl, series.status, closes.problem);
        } else {
            quote.closes = std::move(closes.closes);
        }
    }
    if (withHistory && !kept && !quote.closes.empty()) closes_.Keep(name, quote.closes);
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
