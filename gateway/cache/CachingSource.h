#pragma once
// The rules of live mode that are about no one source: each answer is kept a while, requests
// for the same share that come together share one upstream call, only a few upstream calls run
// at once, a failing share is not asked again at once, an old price is served for a limited
// time only, and every request is answered within a time budget.
#include <condition_variable>
#include <map>
#include <mutex>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

// All the time one request may take, from its arrival: the wait for a free upstream call and
// every upstream request of the lookup (the chart, the cookie, the crumb, the second try, the
// fallback's info and history). Each request's own limit shrinks to what is left of it, and no
// request starts once it is spent. Well below the 45 s after which the program gives up, so the
// program always gets the page of a failure, or the last good price, rather than none.
inline constexpr std::chrono::seconds kLookupBudget{25};

struct CacheRules {
    std::chrono::seconds freshFor{60};        // a share's answer is used this long
    std::chrono::seconds retryAfter{60};      // a share whose call failed is not asked again sooner
    std::chrono::seconds servedFor{15 * 60};  // the last good price stands in this long
    int maxInFlight = 4;                      // upstream calls at once
    std::chrono::milliseconds lookupBudget = kLookupBudget;  // on the steady clock itself
};

class CachingSource : public QuoteSource {
  public:
    // The log takes the requests that found no free upstream call in time.
    explicit CachingSource(QuoteSource& upstream, MonotonicClock clock = SteadyNow,
                           CacheRules rules = {}, FailureLog log = nullptr);
    // Asks the upstream source for the price and the closes together; withHistory only decides
    // whether the closes are handed on. Answers by the deadline or at the end of the lookup
    // budget, whichever comes first.
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;

  private:
    using Time = std::chrono::steady_clock::time_point;
    struct Entry {
        bool fetching = false;  // an upstream call for the share is under way
        bool asked = false;
        Time askedAt{};     // when the last upstream answer came
        SourceAnswer last;  // that answer
        bool haveGood = false;
        Time goodAt{};
        SourceAnswer good;  // the last answer with a price
    };
    // The answer for a request given the last upstream answer: the last good price in place of
    // a failure while it may stand in.
    SourceAnswer Serve(const Entry& entry, const SourceAnswer& last, Time now,
                       bool withHistory) const;

    QuoteSource& upstream_;
    MonotonicClock clock_;
    CacheRules rules_;
    FailureLog log_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int inFlight_ = 0;
    std::map<std::string, Entry> entries_;
};

}  // namespace quotelark::quoteserver
