// SPDX-License-Identifier: GPL-3.0-or-later
// The markets of the primary source: every country's default exchange, the suffixes kept, and
// the symbols of indices, currency pairs and crypto pairs.
#include <gtest/gtest.h>

#include <set>

#include "Markets.h"

namespace quotelark::quoteserver {
namespace {

TEST(MarketsTest, EveryCountryHasItsDefaultExchange) {
    struct Case {
        const char* country;
        const char* code;
        const char* symbol;
    } cases[] = {
        {"US", "AAPL", "AAPL"},
        {"CA", "RY", "RY.TO"},
        {"MX", "WALMEX", "WALMEX.MX"},
        {"BR", "PETR4", "PETR4.SA"},
        {"GB", "VOD", "VOD.L"},
        {"IE", "KRZ", "KRZ.IR"},
        {"DE", "SAP", "SAP.DE"},
        {"FR", "AIR", "AIR.PA"},
        {"IT", "ENI", "ENI.MI"},
        {"ES", "SAN", "SAN.MC"},
        {"PT", "EDP", "EDP.LS"},
        {"NL", "ASML", "ASML.AS"},
        {"BE", "ABI", "ABI.BR"},
        {"CH", "NESN", "NESN.SW"},
        {"AT", "EBS", "EBS.VI"},
        {"SE", "VOLV.B", "VOLV-B.ST"},
        {"NO", "EQNR", "EQNR.OL"},
        {"DK", "NOVO.B", "NOVO-B.CO"},
        {"FI", "NOKIA", "NOKIA.HE"},
        {"PL", "PKO", "PKO.WA"},
        {"IL", "TEVA", "TEVA.TA"},
        {"ZA", "NPN", "NPN.JO"},
        {"IN", "RELIANCE", "RELIANCE.NS"},
        {"JP", "7203", "7203.T"},
        {"KR", "005930", "005930.KS"},
        {"TW", "2330", "2330.TW"},
        {"HK", "0700", "0700.HK"},
        {"CN", "600519", "600519.SS"},
        {"SG", "D05", "D05.SI"},
        {"AU", "BHP", "BHP.AX"},
        {"NZ", "FPH", "FPH.NZ"},
    };
    std::set<std::string> countries;
    for (const Case& c : cases) {
        EXPECT_EQ(YahooSymbol(c.country, c.code).value_or("(none)"), c.symbol) << c.country;
        countries.insert(c.country);
    }
    // The table and the cases agree: every market is tested, and its example is a share of
    // the default exchange.
    for (const Market& market : Markets()) {
        EXPECT_TRUE(countries.count(market.country)) << market.country;
        ASSERT_FALSE(market.exchanges.empty()) << market.country;
        EXPECT_EQ(YahooSymbol(market.country, market.example).value_or(""),
                  market.example.substr(0, market.example.find('.')) +
                      (market.example.find('.') == std::string::npos
                           ? ""
                           : "-" + market.example.substr(market.example.find('.') + 1)) +
                      market.exchanges.front().suffix)
            << market.country;
    }
    EXPECT_EQ(Markets().size(), countries.size());
}

TEST(MarketsTest, ACodeEndingInAnotherExchangesSuffixOfTheCountryIsKept) {
    struct Case {
        const char* country;
        const char* code;
        const char* symbol;  // nullptr: no symbol
    } cases[] = {
        {"CN", "000001.SZ", "000001.SZ"},  // Shenzhen, not Shanghai
        {"CN", "600519.ss", "600519.SS"},  // the default's own suffix, any case
        {"IN", "500325.BO", "500325.BO"},  // Bombay, not the National exchange
        {"DE", "SAP.F", "SAP.F"},          // Frankfurt, not Xetra
        {"DE", "BMW.MU", "BMW.MU"},        // Munich
        {"KR", "035720.KQ", "035720.KQ"},  // KOSDAQ
        {"TW", "6488.TWO", "6488.TWO"},    // the Taipei Exchange: the longer suffix
        {"CA", "ABC.V", "ABC.V"},          // TSX Venture
        {"GB", "BT.A", "BT-A.L"},          // a share class, no exchange: the dot becomes a dash
        {"DE", "SAP.PA", "SAP-PA.DE"},     // another country's suffix is no suffix here
        {"US", "BRK.B", "BRK-B"},          // no US suffix: a share class
        {"CN", ".SZ", "-SZ.SS"},           // nothing before the suffix: not taken as one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(YahooSymbol(c.country, c.code).value_or("(none)"), c.symbol)
            << c.country << ":" << c.code;
    }
}

TEST(MarketsTest, IndicesCurrenciesAndCryptoGoWithTheUs) {
    struct Case {
        const char* country;
        const char* code;
        const char* symbol;  // nullptr: no symbol
    } cases[] = {
        {"US", "^GSPC", "^GSPC"},       {"US", "^FTSE", "^FTSE"},
        {"US", "EURUSD=X", "EURUSD=X"}, {"US", "GBPUSD=X", "GBPUSD=X"},
        {"US", "BTC-USD", "BTC-USD"},   {"us", "eth-usd", "ETH-USD"},
        {"XX", "ABC", nullptr},         {"", "ABC", nullptr},
        {"GBR", "VOD", nullptr},        {"US", "", nullptr},
        {"US", "A B", nullptr},         {"US", "A/../B", nullptr},
        {"gb", "vod", "VOD.L"},         {"US", "ABCDEFGHIJKLMNOPQRSTU", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> symbol = YahooSymbol(c.country, c.code);
        if (c.symbol == nullptr) {
            EXPECT_FALSE(symbol) << c.country << ":" << c.code;
        } else {
            EXPECT_EQ(symbol.value_or("(none)"), c.symbol) << c.country << ":" << c.code;
        }
    }
}

// The table read backwards, as the search answers: every exchange of every market, and the
// share list entry found gives the very symbol back.
TEST(MarketsTest, ASearchedSymbolMapsBackToTheEntryThatGivesIt) {
    for (const Market& market : Markets()) {
        for (const Exchange& exchange : market.exchanges) {
            const bool isDefault = &exchange == &market.exchanges.front();
            for (const std::string base : {"ABC", "0700", "VOLV-B"}) {
                const std::string symbol = base + exchange.suffix;
                const std::optional<ListedShare> share = ShareOfSymbol(symbol, "NMS", "EQUITY");
                ASSERT_TRUE(share) << symbol;
                EXPECT_EQ(share->country, market.country) << symbol;
                // The default exchange's suffix goes; another exchange's stays.
                EXPECT_EQ(share->code, isDefault ? base : symbol) << symbol;
                EXPECT_EQ(YahooSymbol(share->country, share->code).value_or(""), symbol);
            }
        }
    }
    struct Case {
        const char* symbol;
        const char* exchange;
        const char* type;
        std::optional<ListedShare> share;
    } cases[] = {
        {"VOD.L", "LSE", "EQUITY", ListedShare{"GB", "VOD"}},
        {"BMW.F", "FRA", "EQUITY", ListedShare{"DE", "BMW.F"}},
        {"6488.TWO", "TWO", "EQUITY", ListedShare{"TW", "6488.TWO"}},
        {"2330.TW", "TAI", "EQUITY", ListedShare{"TW", "2330"}},
        {"BRK-B", "NYQ", "EQUITY", ListedShare{"US", "BRK-B"}},
        {"SPY", "PCX", "ETF", ListedShare{"US", "SPY"}},
        {"^GDAXI", "GER", "INDEX", ListedShare{"US", "^GDAXI"}},
        {"EURUSD=X", "CCY", "CURRENCY", ListedShare{"US", "EURUSD=X"}},
        {"BTC-USD", "CCC", "CRYPTOCURRENCY", ListedShare{"US", "BTC-USD"}},
        // Outside the table: over the counter, futures, options, other suffixes.
        {"VODPF", "PNK", "EQUITY", std::nullopt},
        {"GC=F", "CMX", "FUTURE", std::nullopt},
        {"AAPL250117C00150000", "OPR", "OPTION", std::nullopt},
        {"SBER.ME", "MCX", "EQUITY", std::nullopt},
        {"IMOEX.ME", "MCX", "INDEX", std::nullopt},
        // Nothing a share code gives back.
        {"M&M.NS", "NSI", "EQUITY", std::nullopt},
        {"vod.L", "LSE", "EQUITY", std::nullopt},
        {".L", "LSE", "EQUITY", std::nullopt},
        {"A.B.L", "LSE", "EQUITY", std::nullopt},
        {"", "NMS", "EQUITY", std::nullopt},
        {"ABCDEFGHIJKLMNOPQRSTU", "NMS", "EQUITY", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareOfSymbol(c.symbol, c.exchange, c.type), c.share) << c.symbol;
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
