// SPDX-License-Identifier: GPL-3.0-or-later
#include <map>

#include "KeyedCommon.h"
#include "KeyedJson.h"
#include "KeyedSources.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace keyed;

}  // namespace

// Looks up a share's price, and its closes when asked for, with at most two requests. The country
// and code are first turned into the source's symbol, and an unknown country or empty code ends
// the lookup before anything is sent. The quote request decides whether the lookup succeeds;
// closes come from those kept earlier or else from a second request under the same deadline.
std::optional<std::string> AlphaVantageSymbol(const std::string& country, const std::string& code) {
    static const std::map<std::string, std::string> suffixes = {
        {"US", ""}, {"GB", ".LON"}, {"DE", ".DEX"}, {"CA", ".TRT"}, {"IN", ".BSE"}, {"CN", ".SHH"},
    };
    const std::string upper = UpperCase(country);
    const auto found = suffixes.find(upper);
    if (found == suffixes.end() || code.empty()) return std::nullopt;
    std::string suffix = found->second;
    // Mainland China has two exchanges, told apart by the code's first digit: "000001" becomes
    // "000001.SHZ", while "600519" keeps ".SHH".
    if (upper == "CN" && (code[0] == '0' || code[0] == '2' || code[0] == '3')) suffix = ".SHZ";
    return UpperCase(code) + suffix;
}

SourceAnswer AlphaVantageSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                              Deadline deadline) {
    const std::string name = symbol.Key();
    const std::optional<std::string> avSymbol = AlphaVantageSymbol(symbol.country, symbol.code);
    if (!avSymbol) return SourceAnswer::Failed("no such market known");
    // Closes kept from an earlier answer spare the second call.
    const std::optional<std::vector<DatedClose>> kept = KeptFor(name, withHistory);
    // Whether closes are already kept is passed on because it decides if this lookup would need
    // one request or two.
    if (std::string why = NotAskedNow(withHistory, kept.has_value()); !why.empty()) {
        return SourceAnswer::Failed(why);
    }
    // The key goes in the query: these addresses are logged with it hidden (LogFailure).
    auto address = [&](const char* function) {
        return settings_.base + "/query?function=" + function +
               "&symbol=" + HttpsClient::Escape(*avSymbol) +
               "&apikey=" + HttpsClient::Escape(settings_.key);
    };
    const std::string quoteUrl = address("GLOBAL_QUOTE");
    const HttpAnswer answer = http_.Get(quoteUrl, deadline);
    if (!answer.completed) return Fail(name, answer, quoteUrl, answer.error);
    if (answer.status != 200) {
        // The last argument marks a refusal of the source as a whole, not of this one share.
        return Fail(name, answer, quoteUrl,
                    "not a success (status " + std::to_string(answer.status) + ")",
                    answer.status == 401 || answer.status == 429);
    }
    // Its limits and errors come with status 200.
    KeyedQuoteReading reading = ReadAlphaVantageQuote(answer.body);
    // A status of 200 proves nothing yet, so the body's reading decides between a price, a refusal
    // and another failure.
    if (reading.kind != KeyedQuoteReading::Kind::Price) {
        return Fail(name, answer, quoteUrl, reading.problem,
                    reading.kind == KeyedQuoteReading::Kind::Refused);
    }
    ShareQuote quote = std::move(reading.quote);
    // Whatever the closes turn out to be, the price already read is still returned as found.
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        // The last hundred days.
        quote.closes =
            AskCloses(name, address("TIME_SERIES_DAILY"), deadline, {},
                      [](const HttpAnswer& series) { return ReadAlphaVantageSeries(series.body); });
    }
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
