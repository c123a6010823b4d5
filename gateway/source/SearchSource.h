// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding a share by its name or code: what a search answers, and the rules of the text asked.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

// One share a search found, as a share list entry takes it: the code and country that give the
// source's symbol back ("VOD", "GB" for "VOD.L").
struct SearchHit {
    std::string code;      // "VOD", "BMW.F", "^GDAXI"
    std::string country;   // "GB", "DE", "US"
    std::string symbol;    // the source's own symbol: "VOD.L"
    std::string name;      // "Vodafone Group Public Limited Company"
    std::string exchange;  // the source's exchange code: "LSE"
    std::string type;      // "EQUITY", "ETF", "INDEX", "CURRENCY", "CRYPTOCURRENCY", ...
    bool operator==(const SearchHit&) const = default;
};

struct SearchAnswer {
    enum class Kind {
        Found,    // the hits, best first; none is an answer too
        Failed,   // the source failed; reason says why
        Limited,  // not asked: too many searches upstream in the last minute
    };
    Kind kind = Kind::Failed;
    std::vector<SearchHit> hits;
    std::string reason;  // for Failed and Limited

    static SearchAnswer Found(std::vector<SearchHit> hits) {
        return {Kind::Found, std::move(hits), {}};
    }
    static SearchAnswer Failed(std::string why) { return {Kind::Failed, {}, std::move(why)}; }
    static SearchAnswer Limited(std::string why) { return {Kind::Limited, {}, std::move(why)}; }
};

// Hits in an answer at most.
inline constexpr std::size_t kMaxSearchHits = 10;
// Characters of a query at most, after trimming.
inline constexpr std::size_t kMaxQueryLength = 64;

// A source that finds shares by name or code for the /search route: the live source, the
// simulation, and the cache in front of either.
class SearchSource {
  public:
    virtual ~SearchSource() = default;
    // The shares whose code or name the query matches, best first, at most kMaxSearchHits,
    // answered by the deadline. The query is trimmed and between 1 and kMaxQueryLength
    // characters. Called from the server's worker threads at the same time.
    virtual SearchAnswer SearchWithin(const std::string& query, Deadline deadline) = 0;
};

// The query as searched for: blanks (spaces, tabs, line ends) at both ends dropped. Nothing
// when the text is not UTF-8, holds a control character, or when what is left is empty or
// longer than kMaxQueryLength characters (not bytes: "Nestlé" has six).
std::optional<std::string> TrimmedQuery(const std::string& text);

// The query folded for comparison: ASCII letters in lower case, each run of blanks one space,
// none at the ends. "  Deutsche   BANK " and "deutsche bank" are the same search.
std::string FoldedQuery(const std::string& query);

}  // namespace quotelark::quoteserver
