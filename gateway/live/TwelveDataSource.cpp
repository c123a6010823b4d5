// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <map>

#include "KeyedCommon.h"
#include "KeyedJson.h"
#include "KeyedSources.h"
#include "Markets.h"
#include "SourceRequests.h"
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
    return LookupAlongWithin(symbol, withHistory, {}, deadline).own;
}

AlongAnswer TwelveDataSource::LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                                const std::vector<ShareSymbol>& others,
                                                Deadline deadline) {
    const std::string name = symbol.Key();
    const std::optional<std::string> mic = TwelveDataMic(symbol.country, symbol.code);
    if (!mic || symbol.code.empty()) return {SourceAnswer::Failed("no such market known"), {}};
    // Closes kept from an earlier answer spare the second call.
    const std::optional<std::vector<DatedClose>> kept = KeptFor(name, withHistory);
    const int ownCredits = withHistory && !kept ? 2 : 1;
    // The others on the same exchange (one request has one mic_code), each symbol once.
    BatchSymbols batch = BatchOf(UpperCase(symbol.code), others, kMaxBatch,
                                 [&](const ShareSymbol& other) -> std::optional<std::string> {
                                     std::string code = UpperCase(other.code);
                                     if (code.empty() || code.find(',') != std::string::npos ||
                                         TwelveDataMic(other.country, other.code) != mic) {
                                         return std::nullopt;
                                     }
                                     return code;
                                 });
    std::vector<std::string>& codes = batch.symbols;
    std::vector<std::size_t>& places = batch.places;  // of each code after the first, in others
    // Each symbol costs a credit: the others only as far as the pace has room for them.
    int credits = 0;
    const int most = ownCredits + static_cast<int>(codes.size()) - 1;
    if (std::string why = NotAskedFor(most, ownCredits, credits); !why.empty()) {
        return {SourceAnswer::Failed(why), {}};
    }
    codes.resize(static_cast<std::size_t>(credits - ownCredits + 1));
    places.resize(codes.size() - 1);

    const std::vector<std::string> headers = {"Authorization: apikey " + settings_.key};
    const std::string list = JoinedForAddress(codes);
    const std::string where = mic->empty() ? "" : "&mic_code=" + *mic;

    const std::string quoteUrl = settings_.base + "/quote?symbol=" + list + where;
    const HttpAnswer answer = http_.Get(quoteUrl, deadline, headers);
    if (!answer.completed) return {Fail(name, answer, quoteUrl, answer.error), {}};
    // Its errors come in the body, often with status 200: for the whole request, or for one
    // symbol among several.
    KeyedQuoteReading reading;
    AlongAnswer result;
    if (codes.size() == 1) {
        reading = ReadTwelveDataQuote(answer.body);
    } else {
        TwelveDataQuotesReading all = ReadTwelveDataQuotes(answer.body);
        if (!all.bySymbol) {
            reading = std::move(all.whole);
        } else if (auto own = all.quotes.find(codes[0]); own != all.quotes.end()) {
            reading = std::move(own->second);
        } else {
            reading.problem = "not in the quote answer";
        }
        for (std::size_t k = 1; k < codes.size() && answer.status == 200; ++k) {
            auto other = all.quotes.find(codes[k]);
            if (other == all.quotes.end() || other->second.kind != KeyedQuoteReading::Kind::Price) {
                continue;
            }
            result.others.emplace_back(places[k - 1],
                                       SourceAnswer::Found(std::move(other->second.quote)));
        }
    }
    if (reading.kind == KeyedQuoteReading::Kind::NotFound) {
        LogFailure(log_, settings_.key, name, quoteUrl, answer.status, reading.problem);
        result.own = SourceAnswer::NotFound(WithoutKey(reading.problem, settings_.key));
        return result;
    }
    if (reading.kind != KeyedQuoteReading::Kind::Price) {
        result.own = Fail(name, answer, quoteUrl, reading.problem,
                          reading.kind == KeyedQuoteReading::Kind::Refused ||
                              answer.status == 401 || answer.status == 429);
        return result;
    }
    if (answer.status != 200) {
        result.own = Fail(name, answer, quoteUrl,
                          "not a success (status " + std::to_string(answer.status) + ")",
                          answer.status == 401 || answer.status == 429);
        return result;
    }
    ShareQuote quote = std::move(reading.quote);
    if (kept) {
        quote.closes = *kept;
    } else if (withHistory) {
        const std::string seriesUrl =
            settings_.base + "/time_series?symbol=" + HttpsClient::Escape(codes[0]) + where +
            "&interval=1day&outputsize=" + std::to_string(kYearOfDays);
        quote.closes = AskCloses(name, seriesUrl, deadline, headers, [](const HttpAnswer& series) {
            return ReadTwelveDataSeries(series.body);
        });
    }
    result.own = SourceAnswer::Found(std::move(quote));
    return result;
}

}  // namespace quotelark::quoteserver
