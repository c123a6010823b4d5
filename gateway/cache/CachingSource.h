// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of live mode that are about no one source: each answer is kept a while, requests
// for the same share that come together share one upstream call, only a few upstream calls run
// at once, a failing share is not asked again at once, an old price is served for a limited
// time only, every request is answered within a time budget, a closed market is asked seldom,
// and only so many shares are kept. A share's daily closes are asked for with its first lookup
// and then only for its charts, and kept an hour (those taken while its market is closed, until
// it opens). A lookup that asks upstream for a price takes
// along the other shares that are asked for regularly and whose prices will be due when they
// are next asked: where the source answers several shares in one request, one call fills them
// all.
#include <array>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "QuoteSource.h"
#include "RecentEntries.h"
#include "TradingHours.h"

namespace quotelark::quoteserver {

// All the time one request may take, from its arrival: the wait for a free upstream call and
// every upstream request of the lookup (the chart, the cookie, the crumb, the second try, the
// fallback's info and history). Each request's own limit shrinks to what is left of it, and no
// request starts once it is spent. Well below the 45 s after which the program gives up, so the
// program always gets the page of a failure, or the last good price, rather than none.
inline constexpr std::chrono::seconds kLookupBudget{25};

struct CacheRules {
    std::chrono::seconds freshFor{60};        // a share's answer is used this long
    std::chrono::seconds closedFor{30 * 60};  // ... and outside its market's regular period
    std::chrono::seconds retryAfter{60};      // a share whose call failed is not asked again sooner
    std::chrono::seconds servedFor{15 * 60};  // the last good price stands in this long
    int maxInFlight = 4;                      // upstream calls at once
    std::chrono::milliseconds lookupBudget = kLookupBudget;  // on the steady clock itself
    std::size_t maxSymbols = 1000;  // shares kept; the one asked for least recently goes first
    std::chrono::seconds closesFor{60 * 60};  // a share's daily closes are used this long
    std::size_t maxAlong = 100;               // other shares a lookup takes along at most
};

// The upstream calls of the last hour and the last 24 hours, counted by the minute.
class CallCounter {
  public:
    void Note(std::int64_t now);
    int Since(std::int64_t now, int minutes) const;

  private:
    struct Minute {
        std::int64_t minute = -1;
        int calls = 0;
    };
    std::array<Minute, 24 * 60> minutes_{};
};

// One kept share, as the status page shows it.
struct CachedShare {
    std::string symbol;                 // "GB:VOD"
    Outcome outcome = Outcome::Failed;  // of the last upstream answer
    std::string reason;                 // for a failure or not found
    std::string price;                  // the price served; "" when none
    std::string currency;
    MarketState market = MarketState::Unknown;
    bool standIn = false;             // the last good price stands in for a failure
    std::int64_t ageSeconds = -1;     // since the last upstream answer; -1 when none came yet
    std::int64_t nextAskSeconds = 0;  // until it is asked upstream again (when asked for)
};

struct CacheStatus {
    std::vector<CachedShare> shares;  // the most recently asked for first
    int callsLastHour = 0;
    int callsLastDay = 0;
    std::size_t maxSymbols = 0;
};

class CachingSource : public QuoteSource {
  public:
    // The log takes the requests that found no free upstream call in time.
    // The wall clock places the answers in their markets' trading periods.
    explicit CachingSource(QuoteSource& upstream, MonotonicClock clock = SteadyNow,
                           CacheRules rules = {}, FailureLog log = nullptr,
                           WallClock wallClock = UnixNow);
    // Asks the upstream source for the price, and for the closes too when they are wanted and
    // not kept (or with the share's first lookup); withHistory decides whether the closes are
    // handed on. Answers by the deadline or at the end of the lookup budget, whichever comes
    // first.
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;

    // What is kept now, and the upstream calls made.
    CacheStatus Status() const;

  private:
    using Time = std::chrono::steady_clock::time_point;
    using Answer = std::shared_ptr<const SourceAnswer>;
    struct Entry {
        ShareSymbol symbol;     // the share, as its first request named it
        bool fetching = false;  // an upstream call for the share is under way
        int users = 0;          // requests holding the entry; it is not dropped while any do
        bool asked = false;
        Time askedAt{};                   // when the last upstream answer came
        std::chrono::seconds usedFor{0};  // how long that answer is used
        Answer last;                      // that answer
        Answer good;                      // the last answer with a price; none yet
        Time goodAt{};
        std::int64_t goodWall = 0;  // when it came, on the wall clock
        // The daily closes, apart from the answers (which hold none), and the source they came
        // from; asked when historyAsked.
        std::vector<DatedClose> closes;
        std::string closesFrom;
        bool historyAsked = false;
        Time historyAt{};
        std::int64_t historyWall = 0;
        TradingPeriod historyPeriod;  // of the answer the closes came with
        // How the share is asked for: the last request (of a visit: requests less than a few
        // seconds apart are one), and the time since the one before; zero for none.
        bool wanted = false;
        Time wantedAt{};
        Time::duration wantedEvery{};
    };
    // Whether a share is taken along by another's lookup at 'now': it is asked for at a steady
    // pace, and by the time it is next asked its price will be due while one got now will not.
    bool TakenAlong(const Entry& entry, Time now) const;
    // Whether a request wanting closes must ask for them: none kept, kept too long, or from
    // another source than the price it is served.
    bool HistoryDue(const Entry& entry, Time now, std::int64_t wallNow) const;
    // An upstream answer kept in the entry, its closes apart.
    void Keep(Entry& entry, SourceAnswer answer, bool askedHistory, Time at, std::int64_t wall);
    // Whether the last good price stands in for a failure at these times.
    bool GoodStandsIn(const Entry& entry, Time now, std::int64_t wallNow) const;
    // The answer served at these times given the last upstream answer (null: none): the last
    // good price in place of a failure while it may stand in, else the last.
    const SourceAnswer* Served(const Entry& entry, const SourceAnswer* last, Time now,
                               std::int64_t wallNow) const;
    // The answer for a request given the last upstream answer: the last good price in place of
    // a failure while it may stand in.
    SourceAnswer Serve(const Entry& entry, const SourceAnswer& last, Time now, std::int64_t wallNow,
                       bool withHistory) const;

    QuoteSource& upstream_;
    MonotonicClock clock_;
    CacheRules rules_;
    FailureLog log_;
    WallClock wallClock_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int inFlight_ = 0;
    RecentEntries<Entry> entries_;  // by share, the most recently asked for first
    CallCounter calls_;
};

}  // namespace quotelark::quoteserver
