#include <map>

#include "KeyedCommon.h"
#include "KeyedSources.h"
#include "Markets.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

constexpr int kYearOfDays = 260;  // trading days asked for: a year and a little

// {"code":429,"message":"You have run out of API credits ...","status":"error"}: its code and
// message, when the body is one.
struct ErrorAnswer {
    bool isError = false;
    long code = 0;
    std::string message;
};

ErrorAnswer ErrorOf(const nlohmann::json& json) {
    ErrorAnswer error;
    if (!json.is_object() || json.value("status", "") != "error") return error;
    error.isError = true;
    if (const auto code = json.contains("code") ? NumberOf(json["code"]) : std::nullopt) {
        error.code = static_cast<long>(*code);
    }
    if (json.contains("message") && json["message"].is_string()) {
        error.message = json["message"].get<std::string>();
    }
    return error;
}

}  // namespace

std::optional<std::string> TwelveDataMic(const std::string& country, const std::string& code) {
    static const std::map<std::string, std::string> mics = {
        {"US", ""},     {"CA", "XTSE"}, {"MX", "XMEX"}, {"BR", "BVMF"}, {"GB", "XLON"},
        {"IE", "XDUB"}, {"DE", "XETR"}, {"FR", "XPAR"}, {"IT", "XMIL"}, {"ES", "XMAD"},
        {"PT", "XLIS"}, {"NL", "XAMS"}, {"BE", "XBRU"}, {"CH", "XSWX"}, {"AT", "XWBO"},
        {"SE", "XSTO"}, {"NO", "XOSL"}, {"DK", "XCSE"}, {"FI", "XHEL"}, {"PL", "XWAR"},
        {"IL", "XTAE"}, {"ZA", "XJSE"}, {"IN", "XNSE"}, {"JP", "XJPX"}, {"KR", "XKRX"},
        {"TW", "XTAI"}, {"HK", "XHKG"}, {"CN", "XSHG"}, {"SG", "XSES"}, {"AU", "XASX"},
        {"NZ", "XNZE"},
    };
    const std::string upper = UpperCase(country);
    const auto found = mics.find(upper);
    if (found == mics.end()) return std::nullopt;
    // Shenzhen's codes begin with 0, 2 or 3; Shanghai's with 6 or 9.
    if (upper == "CN" && !code.empty() && (code[0] == '0' || code[0] == '2' || code[0] == '3')) {
        return std::string("XSHE");
    }
    return found->second;
}

TwelveDataSource::TwelveDataSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                                   MonotonicClock clock)
    : http_(http),
      settings_(std::move(settings)),
      log_(std::move(log)),
      pace_(settings_.pace, clock),
      closes_(std::move(clock)) {
    settings_.base = WithoutTrailingSlash(settings_.base);
}

SourceAnswer TwelveDataSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                            Deadline deadline) {
    const std::string name = symbol.Key();
    const std::optional<std::string> mic = TwelveDataMic(symbol.country, symbol.code);
    if (!mic || symbol.code.empty()) return SourceAnswer::Failed("no such market known");
    // Closes kept from an earlier answer spare the second call.
    const std::optional<std::vector<DatedClose>> kept =
        withHistory ? closes_.Find(name) : std::nullopt;
    if (std::string why =
            NotAskedBecause(settings_.key, pace_, withHistory && !kept ? 2 : 1, settings_.pace);
        !why.empty()) {
        return SourceAnswer::Failed(why);
    }
    const std::vector<std::string> headers = {"Authorization: apikey " + settings_.key};
    const std::string which = "symbol=" + HttpsClient::Escape(UpperCase(symbol.code)) +
                              (mic->empty() ? "" : "&mic_code=" + *mic);

    auto fail = [&](const HttpAnswer& failed, const std::string& url, const std::string& why,
                    bool refused = false) {
        LogFailure(log_, settings_.key, name, url, failed.status, why);
        SourceAnswer result = FailedRequest(failed, WithoutKey(why, settings_.key));
        result.refused = refused;
        return result;
    };
    const std::string quoteUrl = settings_.base + "/quote?" + which;
    const HttpAnswer answer = http_.Get(quoteUrl, deadline, headers);
    if (!answer.completed) return fail(answer, quoteUrl, answer.error);
    const nlohmann::json json = ParseBody(answer.body);
    if (const ErrorAnswer error = ErrorOf(json); error.isError || answer.status != 200) {
        const long code = error.isError ? error.code : answer.status;
        const std::string why =
            (error.message.empty() ? std::string("not a success") : error.message) + " (code " +
            std::to_string(code) + ")";
        if (code == 404 || (code == 400 && error.message.find("not found") != std::string::npos)) {
            LogFailure(log_, settings_.key, name, quoteUrl, answer.status, why);
            return SourceAnswer::NotFound(WithoutKey(why, settings_.key));
        }
        // 403 is its answer for a market outside the key's plan: no refusal of the source.
        return fail(answer, quoteUrl, why, code == 401 || code == 429);
    }
    // {"symbol":"VOD","name":"Vodafone Group PLC","exchange":"LSE","mic_code":"XLON",
    //  "currency":"GBp","datetime":"2024-11-01","timestamp":1730476800,"open":"70.1",...,
    //  "close":"72.46","previous_close":"71.9","change":"0.56","percent_change":"0.78",...}
    if (!json.is_object()) return fail(answer, quoteUrl, "the answer is not a JSON object");
    const std::optional<double> price =
        json.contains("close") ? NumberOf(json["close"]) : std::nullopt;
    if (!price || *price <= 0) return fail(answer, quoteUrl, "no price in the answer");

    ShareQuote quote;
    quote.price = PriceText(*price);
    if (json.contains("change")) {
        if (const auto change = NumberOf(json["change"])) quote.change = ChangeText(*change);
    }
    if (json.contains("currency") && json["currency"].is_string()) {
        quote.currency = json["currency"].get<std::string>();
    }
    for (const char* field : {"last_quote_at", "timestamp"}) {
        if (!json.contains(field)) continue;
        if (const auto time = NumberOf(json[field]); time && *time > 0) {
            quote.marketTime = static_cast<std::int64_t>(*time);
            break;
        }
    }
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::string seriesUrl = settings_.base + "/time_series?" + which +
                                      "&interval=1day&outputsize=" + std::to_string(kYearOfDays);
        const HttpAnswer series = http_.Get(seriesUrl, deadline, headers);
        // {"meta":{...},"values":[{"datetime":"2024-11-01","close":"72.46",...},...],
        //  "status":"ok"}, newest first. Without closes the price still stands.
        const nlohmann::json values = series.completed ? ParseBody(series.body) : nlohmann::json();
        if (!series.completed) {
            LogFailure(log_, settings_.key, name, seriesUrl, 0, series.error);
        } else if (!values.is_object() || values.value("status", "") != "ok" ||
                   !values.contains("values") || !values["values"].is_array()) {
            const ErrorAnswer error = ErrorOf(values);
            LogFailure(log_, settings_.key, name, seriesUrl, series.status,
                       error.message.empty() ? "no daily closes in the answer" : error.message);
        } else {
            for (auto row = values["values"].rbegin(); row != values["values"].rend(); ++row) {
                if (!row->is_object() || !row->contains("datetime") ||
                    !(*row)["datetime"].is_string() || !row->contains("close")) {
                    continue;
                }
                const auto day = DayOfIsoDate((*row)["datetime"].get<std::string>());
                const auto close = NumberOf((*row)["close"]);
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
