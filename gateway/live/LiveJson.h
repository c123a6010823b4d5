// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readers of the public quote sources' JSON answers: text in, plain struct out, no I/O.
// They take any bytes at all and never throw.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

// The answer of {base}/v8/finance/chart/{symbol}?range=1y&interval=1d.
struct ChartReading {
    enum class Kind {
        Quote,     // a usable price (closes may still be empty)
        NotFound,  // the source knows no such symbol
        NotJson,   // the body is not JSON at all (a refusal page, say)
        Unusable,  // JSON, but without a usable price
    };
    Kind kind = Kind::Unusable;
    double price = 0;                // regularMarketPrice
    int priceHint = -1;              // -1 when absent or not a small count of decimals
    std::string currency;            // "USD", "GBp", ...
    std::string symbol;              // the symbol the answer is for
    std::int64_t marketTime = 0;     // regularMarketTime, Unix seconds
    std::int64_t gmtOffset = 0;      // the exchange's offset from UTC, seconds
    TradingPeriod regular;           // meta.currentTradingPeriod.regular; unknown when absent
    std::vector<DatedClose> closes;  // oldest first, one per day, null closes left out
    std::string problem;             // for every kind but Quote: what is wrong
};
ChartReading ReadChartAnswer(std::string_view text);

// The answer of {base}/v7/finance/quote?symbols=A,B,C: one item for each symbol it knows, in
// any order; those it does not know are left out.
struct BatchQuoteItem {
    std::string symbol;
    double price = 0;                     // regularMarketPrice
    int priceHint = -1;                   // -1 when absent or not a small count of decimals
    std::string currency;                 // "USD", "GBp", ...
    std::int64_t marketTime = 0;          // regularMarketTime, Unix seconds
    std::int64_t gmtOffset = 0;           // gmtOffSetMilliseconds, in seconds
    std::optional<double> previousClose;  // regularMarketPreviousClose
    std::optional<double> change;         // regularMarketChange
    std::string marketState;              // "REGULAR", "PRE", "POST", "CLOSED", ...; "" unknown
};
struct BatchQuoteReading {
    enum class Kind {
        Quotes,    // the items (perhaps none)
        NotJson,   // the body is not JSON at all (a refusal page, say)
        Unusable,  // JSON without a result list
    };
    Kind kind = Kind::Unusable;
    std::vector<BatchQuoteItem> items;  // those with a symbol and a price of 0 or more
    std::string problem;                // for every kind but Quotes: what is wrong
};
BatchQuoteReading ReadBatchQuoteAnswer(std::string_view text);

// The answer of {base}/api/quote/{SYM}/info?assetclass=stocks.
struct NasdaqInfoReading {
    bool ok = false;
    std::string price;  // lastSalePrice as a plain number text: "$1,217.91" gives "1217.91"
    std::string problem;
};
NasdaqInfoReading ReadNasdaqInfo(std::string_view text);

// The answer of {base}/api/quote/{SYM}/historical?...: rows newest first, turned oldest first.
struct NasdaqHistoryReading {
    bool ok = false;
    std::vector<DatedClose> closes;
    std::string problem;
};
NasdaqHistoryReading ReadNasdaqHistory(std::string_view text);

// The answer of {base}/v1/finance/search?q=...: the quotes found, in the source's order.
struct SearchQuoteItem {
    std::string symbol;     // "VOD.L"
    std::string name;       // longname, else shortname; "" when neither is given
    std::string exchange;   // "LSE"
    std::string quoteType;  // "EQUITY"
};
struct SearchReading {
    enum class Kind {
        Quotes,    // the quotes found (perhaps none)
        NotJson,   // the body is not JSON at all (a refusal page, say)
        Unusable,  // JSON without a quotes array
    };
    Kind kind = Kind::Unusable;
    std::vector<SearchQuoteItem> quotes;  // items without a symbol are left out
    std::string problem;                  // for every kind but Quotes: what is wrong
};
SearchReading ReadSearchAnswer(std::string_view text);

// "$1,217.91" -> "1217.91": the dollar sign and the thousands separators dropped; nothing when
// what is left is not digits with at most one decimal point.
std::optional<std::string> PlainAmount(std::string_view text);

// "MM/DD/YYYY" -> days since 1970-01-01; nothing when it is no such date.
std::optional<std::int32_t> DayOfUsDate(std::string_view text);

}  // namespace quotelark::quoteserver
