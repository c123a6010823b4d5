// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatedSearch.h"

#include <algorithm>

namespace quotelark::quoteserver {

namespace {

// Answers share searches from a fixed catalogue held in memory. The folded query is first compared
// with the two reserved queries, then with the lower-cased code and name of each share; the
// matches are ranked, sorted and cut to kMaxSearchHits. Lower-casing touches A to Z only, so the
// bytes of accented UTF-8 letters pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

// Built once, on the first call, and kept until the program ends, so references and pointers into
// it stay valid. The order of entries matters: it decides between matches of equal rank. One name
// is split into two literals because the hex escape before its "e" would otherwise take that
// letter as another hex digit.
const std::vector<SearchHit>& SimulatedCatalogue() {
    // code, country, the source's symbol (as the markets table gives it), name, exchange, type.
    static const std::vector<SearchHit> catalogue = {
        {"LARK", "GB", "LARK.L", "Lark Instruments plc", "LSE", "EQUITY"},
        {"LARKW", "GB", "LARKW.L", "Larkwood Estates plc", "LSE", "EQUITY"},
        {"ACME", "US", "ACME", "Acme Anvil Works Inc.", "NYQ", "EQUITY"},
        {"BLUE", "US", "BLUE", "Bluewater Robotics Corporation", "NMS", "EQUITY"},
        {"CRWN", "US", "CRWN", "Crown Orchard Foods Inc.", "NYQ", "EQUITY"},
        {"SKYL", "US", "SKYL", "Skylark Aviation Index Fund", "PCX", "ETF"},
        {"SPRK", "DE", "SPRK.DE", "Sprocket Werke AG", "GER", "EQUITY"},
        {"SPRK.F", "DE", "SPRK.F", "Sprocket Werke AG", "FRA", "EQUITY"},
        {"BRIO", "FR", "BRIO.PA",
         "Brioche Dor\xc3\xa9"
         "e Industries SA",
         "PAR", "EQUITY"},
        {"ALPN", "CH", "ALPN.SW", "Alpenglow Holding AG", "EBS", "EQUITY"},
        {"TULP", "NL", "TULP.AS", "Tulp Logistics N.V.", "AMS", "EQUITY"},
        {"NORR-B", "SE", "NORR-B.ST", "Norrsken Industri AB ser. B", "STO", "EQUITY"},
        {"MAPL", "CA", "MAPL.TO", "Maple Ridge Mining Ltd.", "TOR", "EQUITY"},
        {"7777", "JP", "7777.T", "Sakura Kikai K.K.", "JPX", "EQUITY"},
        {"0888", "HK", "0888.HK", "Harbour Lantern Holdings Ltd", "HKG", "EQUITY"},
        {"ROO", "AU", "ROO.AX", "Outback Rail Ltd", "ASX", "EQUITY"},
        {"^LARK", "US", "^LARK", "Lark All-Share Index", "SIM", "INDEX"},
        {"EURUSD=X", "US", "EURUSD=X", "EUR/USD", "CCY", "CURRENCY"},
        {"BTC-USD", "US", "BTC-USD", "Bitcoin USD", "CCC", "CRYPTOCURRENCY"},
    };
    return catalogue;
}

SearchAnswer SimulatedSearch::SearchWithin(const std::string& query, Deadline /*deadline*/) {
    const std::string wanted = FoldedQuery(query);
    // The reserved queries must match as a whole; a longer query that merely contains one is
    // searched for as usual.
    if (wanted == Lower(kQueryFailing)) {
        return SearchAnswer::Failed("the search failed (the reserved query " +
                                    std::string(kQueryFailing) + ")");
    }
    if (wanted == Lower(kQueryBusy)) {
        return SearchAnswer::Limited("too many searches a minute (the reserved query " +
                                     std::string(kQueryBusy) + ")");
    }
    // 0: the code itself, 1: a code that begins with the query, 2: the query in code or name.
    std::vector<std::pair<int, const SearchHit*>> found;
    for (const SearchHit& share : SimulatedCatalogue()) {
        const std::string code = Lower(share.code);
        int rank = -1;
        if (code == wanted) {
            rank = 0;
        } else if (code.rfind(wanted, 0) == 0) {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // test for a prefix.
            rank = 1;
        } else if (code.find(wanted) != std::string::npos ||
                   Lower(share.name).find(wanted) != std::string::npos) {
            // For "lark", LARK gets 0, LARKW gets 1, and SKYL (by its name) and ^LARK get 2.
            rank = 2;
        }
        if (rank >= 0) found.emplace_back(rank, &share);
    }
    // Only ranks are compared, so the sort has to be stable to keep catalogue order within a rank.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SearchHit> hits;
    for (const auto& [rank, share] : found) {
        // The cut comes after the sort, so the matches dropped are the lowest ranked.
        if (hits.size() >= kMaxSearchHits) break;
        hits.push_back(*share);
    }
    return SearchAnswer::Found(std::move(hits));
}

}  // namespace quotelark::quoteserver
