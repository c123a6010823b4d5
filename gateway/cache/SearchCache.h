// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of live mode for share searches: a search source is a shared, rate-limited public
// service, and what it finds for a name changes seldom. Each answer is kept a day, a query is
// asked upstream at most once while its answer is kept (the same query asked at the same time
// shares one call), only so many searches go upstream in any minute, and only so many answers
// are kept.
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>

#include "CachingSource.h"
#include "SearchSource.h"

namespace quotelark::quoteserver {

struct SearchRules {
    std::chrono::seconds keptFor{24 * 60 * 60};  // an answer is used this long
    std::chrono::seconds retryAfter{60};         // a query whose search failed, this long
    int maxPerMinute = 30;                       // upstream searches in any 60 seconds
    std::size_t maxQueries = 1000;  // answers kept; the query asked least recently goes first
    std::chrono::milliseconds budget = kLookupBudget;  // on the steady clock itself
};

// The searches, as the status page shows them.
struct SearchStatus {
    int callsLastMinute = 0;  // upstream searches
    int callsLastHour = 0;
    int callsLastDay = 0;
    int maxPerMinute = 0;
    long asked = 0;    // searches asked of the gateway
    long limited = 0;  // ... answered "too many" without asking upstream
    std::size_t kept = 0;
    std::size_t maxQueries = 0;
    std::int64_t lastSuccess = 0;  // Unix seconds of the last upstream answer; 0 when none yet
    std::int64_t lastFailure = 0;  // ... and of the last upstream failure
    std::string failureReason;     // of the last failure
};

class SearchCache : public SearchSource {
  public:
    // The log takes the failures and the searches refused for the limit, one line each. The
    // queries are compared folded (FoldedQuery), and asked upstream folded.
    explicit SearchCache(SearchSource& upstream, MonotonicClock clock = SteadyNow,
                         SearchRules rules = {}, FailureLog log = nullptr,
                         WallClock wallClock = UnixNow);
    SearchAnswer SearchWithin(const std::string& query, Deadline deadline) override;
    SearchStatus Status() const;

  private:
    using Time = std::chrono::steady_clock::time_point;
    struct Entry {
        bool fetching = false;  // an upstream search for the query is under way
        int users = 0;          // requests holding the entry; it is not dropped while any do
        bool asked = false;
        Time askedAt{};  // when the upstream answer came
        std::chrono::seconds usedFor{0};
        SearchAnswer answer;
    };

    SearchSource& upstream_;
    MonotonicClock clock_;
    SearchRules rules_;
    FailureLog log_;
    WallClock wallClock_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    RecentEntries<Entry> entries_;  // by folded query, the most recently asked first
    std::deque<Time> lastMinute_;   // when the upstream searches of the last minute began
    CallCounter calls_;
    long asked_ = 0;
    long limited_ = 0;
    std::int64_t lastSuccess_ = 0;
    std::int64_t lastFailure_ = 0;
    std::string failureReason_;
};

}  // namespace quotelark::quoteserver
