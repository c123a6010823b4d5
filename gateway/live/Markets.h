// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The markets of the primary source: which exchanges a country's share codes are looked up on,
// and the source's symbol of a share.
#include <optional>
#include <string>
#include <vector>

namespace quotelark::quoteserver {

struct Exchange {
    std::string name;
    std::string suffix;  // appended to the share code: ".L"; "" for the US exchanges
};

struct Market {
    std::string country;              // the country code of a share list entry: "GB"
    std::string name;                 // "United Kingdom"
    std::vector<Exchange> exchanges;  // the first is the default
    std::string example;              // a share code of the default exchange: "VOD"
};

// Every market, in the order the README's table shows them.
const std::vector<Market>& Markets();

// The market of a country code (any case); nothing for a country without one.
const Market* FindMarket(const std::string& country);

// The primary source's symbol of a share: the share code in capitals with each '.' turned into
// '-', and the suffix of the country's default exchange ("GB", "VOD" gives "VOD.L"). A code that
// already ends in the suffix of one of the country's exchanges is taken as it stands ("CN",
// "000001.SZ" stays "000001.SZ"). Indices ("^GSPC"), currency pairs ("EURUSD=X") and crypto
// pairs ("BTC-USD") go with the country US. Nothing for a country without a market and for a
// code no exchange uses (empty, more than 20 characters, or characters other than letters,
// digits, '.', '-', '^' and '=').
std::optional<std::string> YahooSymbol(const std::string& country, const std::string& code);

// A share list entry's country and share code.
struct ListedShare {
    std::string country;
    std::string code;
    bool operator==(const ListedShare&) const = default;
};

// The table read backwards: the country and share code whose YahooSymbol is the symbol, as the
// source's search names it. A symbol with the suffix of a country's default exchange loses it
// ("VOD.L" gives GB, "VOD"); one with the suffix of another of its exchanges keeps it ("BMW.F"
// gives DE, "BMW.F"). A symbol without a suffix is a US share when the source's exchange code
// is one of the US exchanges of the table (NYSE, Nasdaq, NYSE American and NYSE Arca); indices,
// currency pairs and crypto pairs ("^GDAXI", "EURUSD=X", "BTC-USD", by their quote type) go with
// US too. Nothing for a symbol on an exchange outside the table, of another kind (futures,
// options, over the counter), or that no share code gives back exactly.
std::optional<ListedShare> ShareOfSymbol(const std::string& symbol, const std::string& exchange,
                                         const std::string& quoteType);

// The source's exchange codes of the US exchanges of the table.
const std::vector<std::string>& UsExchangeCodes();

}  // namespace quotelark::quoteserver
