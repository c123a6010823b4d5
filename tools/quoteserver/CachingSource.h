#pragma once
// The rules of live mode that are about no one source: each answer is kept a while, requests
// for the same share that come together share one upstream call, only a few upstream calls run
// at once, a failing share is not asked again at once, and an old price is served for a limited
// time only.
#include <condition_variable>
#include <map>
#include <mutex>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

struct CacheRules {
    std::chrono::seconds freshFor{60};        // a share's answer is used this long
    std::chrono::seconds retryAfter{60};      // a share whose call failed is not asked again sooner
    std::chrono::seconds servedFor{15 * 60};  // the last good price stands in this long
    int maxInFlight = 4;                      // upstream calls at once
};

class CachingSource : public QuoteSource {
  public:
    explicit CachingSource(QuoteSource& upstream, MonotonicClock clock = SteadyNow,
                           CacheRules rules = {});
    // Asks the upstream source for the price and the closes together; withHistory only decides
    // whether the closes are handed on.
    SourceAnswer Lookup(const ShareSymbol& symbol, bool withHistory) override;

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
    SourceAnswer Serve(const Entry& entry, Time now, bool withHistory) const;

    QuoteSource& upstream_;
    MonotonicClock clock_;
    CacheRules rules_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int inFlight_ = 0;
    std::map<std::string, Entry> entries_;
};

}  // namespace quotelark::quoteserver
