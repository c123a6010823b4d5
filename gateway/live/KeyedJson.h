// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readers of the keyed sources' JSON answers: text in, plain struct out, no I/O. They take any
// bytes at all and never throw.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

// What a price answer says.
struct KeyedQuoteReading {
    enum class Kind {
        Price,     // a price above 0
        NotFound,  // the service says it knows no such symbol
        Refused,   // over its limits, or the key refused
        NoPrice,   // anything else: not JSON, an error, a price of 0 or none
    };
    Kind kind = Kind::NoPrice;
    ShareQuote quote;     // for Price: price, change, currency and time where the answer has them
    std::string problem;  // for the others: what is wrong, in the answer's own words if it has any
};

// Daily closes, oldest first, one per day; problem says why there are none.
struct KeyedClosesReading {
    std::vector<DatedClose> closes;
    std::string problem;
};

// Finnhub /api/v1/quote with status 200: {"c":261.74,"d":-0.58,...,"t":1582641000}; an unknown
// symbol has "c":0.
KeyedQuoteReading ReadFinnhubQuote(std::string_view text);
// The "error" text of a Finnhub answer that is no success: {"error":"API limit reached..."}.
std::string FinnhubError(std::string_view text);
// Finnhub /api/v1/stock/candle: {"c":[...],"t":[...],"s":"ok"}, or {"s":"no_data"}.
KeyedClosesReading ReadFinnhubCandles(std::string_view text);

// Twelve Data /quote, whatever its status: {"close":"72.46","change":"0.56","currency":"GBp",...},
// or {"code":429,"message":...,"status":"error"} (also with status 200).
KeyedQuoteReading ReadTwelveDataQuote(std::string_view text);
// Twelve Data /quote for several symbols (symbol=A,B,C): {"A":{...},"B":{"code":404,...}},
// each read as one quote, by the symbol in capitals; an error of the whole request
// ({"code":429,...,"status":"error"}), or anything that is not an object of objects, in 'whole'.
struct TwelveDataQuotesReading {
    bool bySymbol = false;
    std::map<std::string, KeyedQuoteReading> quotes;
    KeyedQuoteReading whole;  // when not bySymbol
};
TwelveDataQuotesReading ReadTwelveDataQuotes(std::string_view text);
// Twelve Data /time_series: {"values":[{"datetime":"2024-11-01","close":"72.46"},...],
// "status":"ok"}, newest first.
KeyedClosesReading ReadTwelveDataSeries(std::string_view text);

// Alpha Vantage GLOBAL_QUOTE: {"Global Quote":{"05. price":"231.4000","09. change":...}};
// {"Note": ...} or {"Information": ...} about its limits; {"Error Message": ...}.
KeyedQuoteReading ReadAlphaVantageQuote(std::string_view text);
// Alpha Vantage TIME_SERIES_DAILY: {"Time Series (Daily)":{"2024-11-01":{"4. close":...},...}}.
KeyedClosesReading ReadAlphaVantageSeries(std::string_view text);

}  // namespace quotelark::quoteserver
