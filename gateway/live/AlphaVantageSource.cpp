#include <map>

#include "KeyedCommon.h"
#include "KeyedSources.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

// A note about its limits, or an error, when the body is one: {"Note": ...}, {"Information":
// ...}, {"Error Message": ...}. refused: it was about the limits or the key.
struct NoteAnswer {
    std::string text;  // "" when the body is none of these
    bool refused = false;
};

NoteAnswer NoteOf(const nlohmann::json& json) {
    if (!json.is_object()) return {};
    for (const char* field : {"Note", "Information"}) {
        if (json.contains(field) && json[field].is_string()) {
            return {json[field].get<std::string>(), true};
        }
    }
    if (json.contains("Error Message") && json["Error Message"].is_string()) {
        return {json["Error Message"].get<std::string>(), false};
    }
    return {};
}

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
    const nlohmann::json json = ParseBody(answer.body);
    if (answer.status != 200) {
        return fail(answer, quoteUrl,
                    "not a success (status " + std::to_string(answer.status) + ")",
                    answer.status == 401 || answer.status == 429);
    }
    if (const NoteAnswer note = NoteOf(json); !note.text.empty()) {
        return fail(answer, quoteUrl, note.text, note.refused);
    }
    // {"Global Quote":{"01. symbol":"IBM",...,"05. price":"231.4000",...,
    //  "07. latest trading day":"2024-11-01","08. previous close":"230.1000",
    //  "09. change":"1.3000","10. change percent":"0.5650%"}}; {"Global Quote":{}} for a
    // symbol it does not carry.
    if (!json.is_object() || !json.contains("Global Quote") || !json["Global Quote"].is_object()) {
        return fail(answer, quoteUrl,
                    json.is_discarded() ? "the answer is not JSON" : "no quote in the answer");
    }
    const nlohmann::json& global = json["Global Quote"];
    const std::optional<double> price =
        global.contains("05. price") ? NumberOf(global["05. price"]) : std::nullopt;
    if (!price || *price <= 0) return fail(answer, quoteUrl, "no price in the answer");

    ShareQuote quote;
    quote.price = PriceText(*price);
    if (global.contains("09. change")) {
        if (const auto change = NumberOf(global["09. change"])) quote.change = ChangeText(*change);
    }
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::string seriesUrl = address("TIME_SERIES_DAILY");
        const HttpAnswer series = http_.Get(seriesUrl, deadline);
        // {"Meta Data":{...},"Time Series (Daily)":{"2024-11-01":{"1. open":"...",
        //  "4. close":"231.4000",...},...}}, the last hundred days. Without closes the price
        // still stands.
        const nlohmann::json days = series.completed ? ParseBody(series.body) : nlohmann::json();
        const char* field = "Time Series (Daily)";
        if (!series.completed) {
            LogFailure(log_, settings_.key, name, seriesUrl, 0, series.error);
        } else if (!days.is_object() || !days.contains(field) || !days[field].is_object()) {
            const NoteAnswer note = NoteOf(days);
            LogFailure(log_, settings_.key, name, seriesUrl, series.status,
                       note.text.empty() ? "no daily closes in the answer" : note.text);
        } else {
            // The object's keys are in order of their text, which is the order of the days.
            for (const auto& [date, row] : days[field].items()) {
                const auto day = DayOfIsoDate(date);
                const auto close = row.is_object() && row.contains("4. close")
                                       ? NumberOf(row["4. close"])
                                       : std::nullopt;
                if (!day || !close) continue;
                if (!quote.closes.empty() && quote.closes.back().day >= *day) continue;
                quote.closes.push_back({*day, *close});
            }
        }
    }
    if (withHistory && !kept && !quote.closes.empty()) closes_.Keep(name, quote.closes);
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
