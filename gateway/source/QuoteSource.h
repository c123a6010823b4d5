// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the quote server's prices come from: the simulation, or a public quote source on the
// internet. Pages and charts are drawn from a source's answer the same way for every source.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Failure.h"

namespace quotelark::quoteserver {

// A share as the program names it: country code and share code ("GB", "ABC").
struct ShareSymbol {
    std::string country;
    std::string code;
    std::string Key() const { return country + ":" + code; }
};

// One day's closing price. day: days since 1970-01-01, in the exchange's own calendar.
struct DatedClose {
    std::int32_t day = 0;
    double close = 0;
    bool operator==(const DatedClose&) const = default;
};

// When an exchange's regular price can change: its regular trading period of the day, Unix
// seconds, and the exchange's offset from UTC. end <= start when the answer gave none.
struct TradingPeriod {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t gmtOffset = 0;
    bool Known() const { return end > start; }
    bool operator==(const TradingPeriod&) const = default;
};

struct ShareQuote {
    std::string price;               // the price text of the quote page
    std::string change;              // the change since the previous close; "" when unknown
    std::string currency;            // as the source names it ("USD", "GBp"); "" when unknown
    std::int64_t marketTime = 0;     // when the price was made, Unix seconds; 0 when unknown
    std::vector<DatedClose> closes;  // daily closes, oldest first
    TradingPeriod regular;           // the exchange's regular period; unknown for some sources
    // Which source gave this price, as people name it ("Twelve Data"), and when it answered,
    // Unix seconds; "" and 0 when not known. A price kept and served again keeps both.
    std::string servedBy;
    std::int64_t answeredAt = 0;
};

enum class Outcome { Found, NotFound, Failed };

struct SourceAnswer {
    Outcome outcome = Outcome::Failed;
    ShareQuote quote;        // for Found
    std::string reason;      // for NotFound and Failed: what happened, for the log and the page
    bool noNetwork = false;  // Failed because the network is not there (see HttpAnswer)
    // Failed because the deadline came: a request was cut off at it, or not asked as it had
    // come. Whoever gets such an answer starts no further step for the lookup.
    bool outOfTime = false;
    // Failed because the source refused us: over its limits (429, a note about them) or our
    // key (401, 403). Whoever chooses among sources lets this one rest a while.
    bool refused = false;

    static SourceAnswer Found(ShareQuote quote) {
        return {Outcome::Found, std::move(quote), {}, false, false, false};
    }
    static SourceAnswer NotFound(std::string why) {
        return {Outcome::NotFound, {}, std::move(why), false, false, false};
    }
    static SourceAnswer Failed(std::string why, bool noNetwork = false, bool outOfTime = false) {
        return {Outcome::Failed, {}, std::move(why), noNetwork, outOfTime, false};
    }
};

// The monotonic clock of the caches and the sources' own waits; tests hand in one they move.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;
inline std::chrono::steady_clock::time_point SteadyNow() {
    return std::chrono::steady_clock::now();
}

// The wall clock, Unix seconds: trading periods are stated in it. Tests hand in one they move.
using WallClock = std::function<std::int64_t()>;
std::int64_t UnixNow();

// The moment by which a lookup must be answered, on the steady clock itself (never on an
// injected one: it bounds real waiting). No upstream request starts after it, and none runs past
// it. kNoDeadline: only each request's own time limit applies. Whether a step may begin is
// decided by TimeIsUp only where the step before it ended without the deadline's say; an answer
// cut off at the deadline says so itself (SourceAnswer::outOfTime), as the clock read after it may
// still find a moment left.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();
inline bool TimeIsUp(Deadline deadline) { return std::chrono::steady_clock::now() >= deadline; }

// Today's date, days since 1970-01-01, UTC.
using DateClock = std::function<std::int32_t()>;
std::int32_t UtcToday();

// A lookup's own answer, and the prices of the other shares it took along: each (found, without
// closes) with its place in the list of others it was handed.
struct AlongAnswer {
    SourceAnswer own;
    std::vector<std::pair<std::size_t, SourceAnswer>> others;
};

class QuoteSource {
  public:
    virtual ~QuoteSource() = default;
    // The price of a share and, when withHistory is set, a year of its daily closes, answered by
    // the deadline. Called from the server's worker threads at the same time.
    virtual SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                      Deadline deadline) = 0;
    // The same lookup, and where the source answers several shares in one request, the prices
    // of those of 'others' it could ask in that same request: a share missing from its answer
    // is not among them (whoever asked asks for it on its own). A source that answers one
    // share a request asks for the share alone, as here.
    virtual AlongAnswer LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                          const std::vector<ShareSymbol>& others,
                                          Deadline deadline) {
        (void)others;
        return {LookupWithin(symbol, withHistory, deadline), {}};
    }
    // The same with no deadline of the caller's.
    SourceAnswer Lookup(const ShareSymbol& symbol, bool withHistory) {
        return LookupWithin(symbol, withHistory, kNoDeadline);
    }
};

}  // namespace quotelark::quoteserver
