#include <map>

#include "KeyedCommon.h"
#include "KeyedJson.h"
#include "KeyedSources.h"
#include "Markets.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

constexpr int kYearOfDays = 260;  // trading days asked for: a year and a little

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
    // Its errors come in the body, often with status 200.
    KeyedQuoteReading reading = ReadTwelveDataQuote(answer.body);
    if (reading.kind == KeyedQuoteReading::Kind::NotFound) {
        LogFailure(log_, settings_.key, name, quoteUrl, answer.status, reading.problem);
        return SourceAnswer::NotFound(WithoutKey(reading.problem, settings_.key));
    }
    if (reading.kind != KeyedQuoteReading::Kind::Price) {
        return fail(answer, quoteUrl, reading.problem,
                    reading.kind == KeyedQuoteReading::Kind::Refused || answer.status == 401 ||
                        answer.status == 429);
    }
    if (answer.status != 200) {
        return fail(answer, quoteUrl,
                    "not a success (status " + std::to_string(answer.status) + ")",
                    answer.status == 401 || answer.status == 429);
    }
    ShareQuote quote = std::move(reading.quote);
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::string seriesUrl = settings_.base + "/time_series?" + which +
                                      "&interval=1day&outputsize=" + std::to_string(kYearOfDays);
        const HttpAnswer series = http_.Get(seriesUrl, deadline, headers);
        // Without closes the price still stands.
        if (!series.completed) {
            LogFailure(log_, settings_.key, name, seriesUrl, 0, series.error);
        } else if (KeyedClosesReading closes = ReadTwelveDataSeries(series.body);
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
