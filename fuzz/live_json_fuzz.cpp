// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the readers of the public quote sources' JSON answers take any bytes. Each
// input goes to every reader; a reader must return, never throw or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "KeyedJson.h"
#include "LiveJson.h"
#include "LiveSources.h"
#include "Markets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace quotelark::quoteserver;

    const ChartReading chart = ReadChartAnswer(text);
    for (std::size_t i = 1; i < chart.closes.size(); ++i) {
        if (chart.closes[i - 1].day >= chart.closes[i].day)
            __builtin_trap();  // one per day, in order
    }
    if (chart.kind == ChartReading::Kind::Quote && !(chart.price >= 0)) __builtin_trap();

    const NasdaqInfoReading info = ReadNasdaqInfo(text);
    if (info.ok && info.price.empty()) __builtin_trap();

    const NasdaqHistoryReading history = ReadNasdaqHistory(text);
    for (std::size_t i = 1; i < history.closes.size(); ++i) {
        if (history.closes[i - 1].day >= history.closes[i].day) __builtin_trap();
    }

    // A search's hits are share list entries that give their symbol back.
    const SearchReading search = ReadSearchAnswer(text);
    if (search.kind != SearchReading::Kind::Quotes && !search.quotes.empty()) __builtin_trap();
    const std::vector<SearchHit> hits = HitsOfSearch(search);
    if (hits.size() > kMaxSearchHits) __builtin_trap();
    for (const SearchHit& hit : hits) {
        if (YahooSymbol(hit.country, hit.code) != hit.symbol) __builtin_trap();
    }

    // The keyed sources' readers: a price is a price above 0, closes in order.
    using Kind = KeyedQuoteReading::Kind;
    for (auto read : {ReadFinnhubQuote, ReadTwelveDataQuote, ReadAlphaVantageQuote}) {
        const KeyedQuoteReading reading = read(text);
        if ((reading.kind == Kind::Price) == reading.quote.price.empty()) __builtin_trap();
        if (reading.kind != Kind::Price && reading.problem.empty()) __builtin_trap();
    }
    (void)FinnhubError(text);
    for (auto read : {ReadFinnhubCandles, ReadTwelveDataSeries, ReadAlphaVantageSeries}) {
        const KeyedClosesReading closes = read(text);
        for (std::size_t i = 1; i < closes.closes.size(); ++i) {
            if (closes.closes[i - 1].day >= closes.closes[i].day) __builtin_trap();
        }
        if (closes.closes.empty() && closes.problem.empty()) __builtin_trap();
    }

    // The text helpers see the same bytes.
    (void)PlainAmount(text);
    (void)DayOfUsDate(text);
    return 0;
}
