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

SourceAnswer TwelveDataSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                            Deadline deadline) {
    const std::string name = symbol.Key();
    const std::optional<std::string> mic = TwelveDataMic(symbol.country, symbol.code);
    if (!mic || symbol.code.empty()) return SourceAnswer::Failed("no such market known");
    // Closes kept from an earlier answer spare the second call.
    const std::optional<std::vector<DatedClose>> kept = KeptFor(name, withHistory);
    if (std::string why = NotAskedNow(withHistory, kept.has_value()); !why.empty()) {
        return SourceAnswer::Failed(why);
    }
    const std::vector<std::string> headers = {"Authorization: apikey " + settings_.key};
    const std::string which = "symbol=" + HttpsClient::Escape(UpperCase(symbol.code)) +
                              (mic->empty() ? "" : "&mic_code=" + *mic);

    const std::string quoteUrl = settings_.base + "/quote?" + which;
    const HttpAnswer answer = http_.Get(quoteUrl, deadline, headers);
    if (!answer.completed) return Fail(name, answer, quoteUrl, answer.error);
    // Its errors come in the body, often with status 200.
    KeyedQuoteReading reading = ReadTwelveDataQuote(answer.body);
    if (reading.kind == KeyedQuoteReading::Kind::NotFound) {
        LogFailure(log_, settings_.key, name, quoteUrl, answer.status, reading.problem);
        return SourceAnswer::NotFound(WithoutKey(reading.problem, settings_.key));
    }
    if (reading.kind != KeyedQuoteReading::Kind::Price) {
        return Fail(name, answer, quoteUrl, reading.problem,
                    reading.kind == KeyedQuoteReading::Kind::Refused || answer.status == 401 ||
                        answer.status == 429);
    }
    if (answer.status != 200) {
        return Fail(name, answer, quoteUrl,
                    "not a success (status " + std::to_string(answer.status) + ")",
                    answer.status == 401 || answer.status == 429);
    }
    ShareQuote quote = std::move(reading.quote);
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::string seriesUrl = settings_.base + "/time_series?" + which +
                                      "&interval=1day&outputsize=" + std::to_string(kYearOfDays);
        quote.closes = AskCloses(name, seriesUrl, deadline, headers, [](const HttpAnswer& series) {
            return ReadTwelveDataSeries(series.body);
        });
    }
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
