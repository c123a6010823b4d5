// SPDX-License-Identifier: GPL-3.0-or-later
#include "Markets.h"

#include <algorithm>
#include <cctype>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

constexpr std::size_t kMaxCodeLength = 20;  // longer codes are no exchange's

}  // namespace

// Each row needs at least one exchange, because YahooSymbol and ShareOfSymbol take front() as the
// default without a check. Reordering a row's exchanges therefore changes the symbols of plain
// codes.
const std::vector<Market>& Markets() {
    static const std::vector<Market> markets = {
        {"US", "United States", {{"NYSE, Nasdaq, NYSE American", ""}}, "AAPL"},
        {"CA",
         "Canada",
         {{"Toronto", ".TO"}, {"TSX Venture", ".V"}, {"Cboe Canada", ".NE"}, {"CSE", ".CN"}},
         "RY"},
        {"MX", "Mexico", {{"Mexico", ".MX"}}, "WALMEX"},
        {"BR", "Brazil", {{"B3 Sao Paulo", ".SA"}}, "PETR4"},
        {"GB", "United Kingdom", {{"London", ".L"}, {"London international", ".IL"}}, "VOD"},
        {"IE", "Ireland", {{"Euronext Dublin", ".IR"}}, "KRZ"},
        {"DE",
         "Germany",
         {{"Xetra", ".DE"},
          {"Frankfurt", ".F"},
          {"Berlin", ".BE"},
          {"Dusseldorf", ".DU"},
          {"Hamburg", ".HM"},
          {"Hanover", ".HA"},
          {"Munich", ".MU"},
          {"Stuttgart", ".SG"}},
         "SAP"},
        {"FR", "France", {{"Euronext Paris", ".PA"}}, "AIR"},
        {"IT", "Italy", {{"Borsa Italiana", ".MI"}}, "ENI"},
        {"ES", "Spain", {{"Madrid", ".MC"}}, "SAN"},
        {"PT", "Portugal", {{"Euronext Lisbon", ".LS"}}, "EDP"},
        {"NL", "Netherlands", {{"Euronext Amsterdam", ".AS"}}, "ASML"},
        {"BE", "Belgium", {{"Euronext Brussels", ".BR"}}, "ABI"},
        {"CH", "Switzerland", {{"SIX Swiss", ".SW"}}, "NESN"},
        {"AT", "Austria", {{"Vienna", ".VI"}}, "EBS"},
        {"SE", "Sweden", {{"Nasdaq Stockholm", ".ST"}}, "VOLV.B"},
        {"NO", "Norway", {{"Oslo", ".OL"}}, "EQNR"},
        {"DK", "Denmark", {{"Nasdaq Copenhagen", ".CO"}}, "NOVO.B"},
        {"FI", "Finland", {{"Nasdaq Helsinki", ".HE"}}, "NOKIA"},
        {"PL", "Poland", {{"Warsaw", ".WA"}}, "PKO"},
        {"IL", "Israel", {{"Tel Aviv", ".TA"}}, "TEVA"},
        {"ZA", "South Africa", {{"Johannesburg", ".JO"}}, "NPN"},
        {"IN", "India", {{"National (NSE)", ".NS"}, {"Bombay (BSE)", ".BO"}}, "RELIANCE"},
        {"JP", "Japan", {{"Tokyo", ".T"}}, "7203"},
        {"KR", "South Korea", {{"KOSPI", ".KS"}, {"KOSDAQ", ".KQ"}}, "005930"},
        {"TW", "Taiwan", {{"Taiwan (TWSE)", ".TW"}, {"Taipei Exchange (TPEx)", ".TWO"}}, "2330"},
        {"HK", "Hong Kong", {{"Hong Kong", ".HK"}}, "0700"},
        {"CN", "China", {{"Shanghai", ".SS"}, {"Shenzhen", ".SZ"}}, "600519"},
        {"SG", "Singapore", {{"Singapore", ".SI"}}, "D05"},
        {"AU", "Australia", {{"ASX", ".AX"}}, "BHP"},
        {"NZ", "New Zealand", {{"NZX", ".NZ"}}, "FPH"},
    };
    return markets;
}

// Only the argument is raised to capitals; the codes in the table must already be in capitals to
// be found.
const Market* FindMarket(const std::string& country) {
    const std::string wanted = UpperCase(country);
    for (const Market& market : Markets()) {
        if (market.country == wanted) return &market;
    }
    return nullptr;
}

std::optional<std::string> YahooSymbol(const std::string& country, const std::string& code) {
    const Market* market = FindMarket(country);
    // The null test comes first because the row is used right below.
    if (market == nullptr || code.empty() || code.size() > kMaxCodeLength) return std::nullopt;
    std::string upper = UpperCase(code);
    // A suffix of the country's own exchanges is kept; the longest that fits is the one meant
    // (".TWO" before ".TW").
    std::string suffix = market->exchanges.front().suffix;
    // Length of the suffix found on the code; 0 means none, and then the default suffix is added
    // to the whole code.
    std::size_t kept = 0;
    for (const Exchange& exchange : market->exchanges) {
        const std::string& s = exchange.suffix;
        // The code must be longer than the suffix, which keeps the subtraction from wrapping and
        // leaves something in front of it. ".L" for GB is thus not cut, and becomes "-L.L".
        if (!s.empty() && s.size() > kept && upper.size() > s.size() &&
            upper.compare(upper.size() - s.size(), s.size(), s) == 0) {
            kept = s.size();
            suffix = s;
        }
    }
    upper.resize(upper.size() - kept);
    std::string symbol;
    for (char c : upper) {
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '^' || c == '=') {
            symbol.push_back(c);
        } else if (c == '.') {
            // The exchange suffix is already cut off, so a dot here belongs to the code: SE with
            // "volv.b" gives "VOLV-B.ST".
            symbol.push_back('-');
        } else {
            return std::nullopt;
        }
    }
    return symbol + suffix;
}

const std::vector<std::string>& UsExchangeCodes() {
    // Nasdaq (global select, global, capital markets, and its funds), NYSE, NYSE American,
    // NYSE Arca.
    static const std::vector<std::string> codes = {"NMS", "NGM", "NCM", "NAS", "NYQ", "ASE", "PCX"};
    return codes;
}

std::optional<ListedShare> ShareOfSymbol(const std::string& symbol, const std::string& exchange,
                                         const std::string& quoteType) {
    if (symbol.empty() || symbol.size() > kMaxCodeLength) return std::nullopt;
    std::optional<ListedShare> share;
    const std::size_t dot = symbol.rfind('.');
    if (dot != std::string::npos) {
        const std::string suffix = symbol.substr(dot);
        // The loops run on after a match. Each suffix stands in the table once, so at most one
        // fits; with a repeated suffix the later row would win.
        for (const Market& market : Markets()) {
            for (const Exchange& place : market.exchanges) {
                if (place.suffix.empty() || place.suffix != suffix) continue;
                // Compares addresses, so place must stay a reference into the row and not become a
                // copy.
                const bool isDefault = &place == &market.exchanges.front();
                share = ListedShare{market.country, isDefault ? symbol.substr(0, dot) : symbol};
            }
        }
    } else {
        const auto& us = UsExchangeCodes();
        const bool usExchange = std::find(us.begin(), us.end(), exchange) != us.end();
        // These kinds go with US whatever exchange is named, because the US row adds no suffix to
        // the symbol.
        const bool pair =
            quoteType == "INDEX" || quoteType == "CURRENCY" || quoteType == "CRYPTOCURRENCY";
        if (usExchange || pair) share = ListedShare{"US", symbol};
    }
    // Only what gives the very symbol back: a code the list would read otherwise is no hit.
    if (!share || YahooSymbol(share->country, share->code) != symbol) return std::nullopt;
    // Reached only when the symbol came back unchanged: "vod.L" is refused, since YahooSymbol
    // makes "VOD.L" of it.
    return share;
}

}  // namespace quotelark::quoteserver
