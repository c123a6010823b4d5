// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's keys for the sources that want one, and which sources are asked for a country's
// shares in which order: the gateway's settings file, sources.ini, read into a value.
//
//   [Keys]
//   finnhub=KEY
//   twelvedata=KEY
//   alphavantage=KEY
//   [Order]
//   GB=yahoo,twelvedata
//   *=yahoo,finnhub,twelvedata,alphavantage
//
// Blank lines and lines beginning with '#' or ';' are comments. A bad line is skipped and
// reported with its number; nothing else keeps the rest from being read.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quotelark::quoteserver {

enum class SourceId { Yahoo, Nasdaq, Finnhub, TwelveData, AlphaVantage };

// The name of a source in the file and on the status page: "yahoo", "twelvedata".
const char* NameOf(SourceId source);
// The name of a source as people write it, on the pages and in the quote page's headers:
// "Yahoo Finance", "Twelve Data".
const char* DisplayNameOf(SourceId source);
// The source of a name, in any case; nothing for a name that is none.
std::optional<SourceId> SourceOfName(std::string_view name);

struct SourcesSettings {
    std::map<SourceId, std::string> keys;  // only those given, none empty
    // By country code in capitals, and "*" for every other country.
    std::map<std::string, std::vector<SourceId>> order;
    std::vector<std::string> problems;  // "line 3: ...", one per bad line, in order

    // The key of a source; "" when none was given.
    std::string KeyOf(SourceId source) const;
    // The sources for a country's shares, in order: its own line, else the "*" line, else the
    // built-in order (US: yahoo, nasdaq, finnhub, twelvedata, alphavantage; every other:
    // yahoo, twelvedata, finnhub, alphavantage).
    std::vector<SourceId> OrderFor(const std::string& country) const;
};

SourcesSettings ParseSourcesSettings(std::string_view text);

}  // namespace quotelark::quoteserver
