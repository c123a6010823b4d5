// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchCache.h"

#include <algorithm>
#include <exception>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

// Answers share searches from a cache kept under one lock, which is let go while an upstream
// search runs. A request takes the entry of its folded query, waits out a search already under way
// for it, and reuses the kept answer while that lasts. Otherwise it must pass the per-minute limit
// before it marks the entry as fetching and asks upstream. The outcome, good or failed, is stored
// and the waiting requests are woken. Status reads the same counters and entries under that lock.
constexpr std::chrono::seconds kMinute{60};

}  // namespace

SearchCache::SearchCache(SearchSource& upstream, MonotonicClock clock, SearchRules rules,
                         FailureLog log, WallClock wallClock)
    : upstream_(upstream),
      clock_(std::move(clock)),
      rules_(rules),
      log_(std::move(log)),
      wallClock_(std::move(wallClock)),
      entries_(rules.maxQueries) {
    // At 0 the limit test below would pass with no search noted and read the front of an empty
    // deque.
    if (rules_.maxPerMinute < 1) rules_.maxPerMinute = 1;
    if (rules_.maxQueries < 1) rules_.maxQueries = 1;
}

SearchAnswer SearchCache::SearchWithin(const std::string& query, Deadline deadline) {
    deadline = std::min(deadline, std::chrono::steady_clock::now() + rules_.budget);
    const std::string key = FoldedQuery(query);
    const Time now = clock_();
    std::unique_lock<std::mutex> lock(mutex_);
    ++asked_;
    Entry& entry = entries_.Take(key);
    struct Release {
        Entry& entry;
        ~Release() { --entry.users; }  // under the lock: every path below returns holding it
    } release{entry};
    // A search for this query under way: its answer is this request's too. It ends within the
    // budget of the request that began it, which came earlier.
    changed_.wait(lock, [&] { return !entry.fetching; });
    // now was read before the wait, so an answer that came during it has a negative age and is
    // used, even a failure.
    if (entry.asked && now - entry.askedAt < entry.usedFor) return entry.answer;

    while (!lastMinute_.empty() && now - lastMinute_.front() >= kMinute) lastMinute_.pop_front();
    if (lastMinute_.size() >= static_cast<std::size_t>(rules_.maxPerMinute)) {
        ++limited_;
        // With the oldest search 45 s ago the wait is 15 s; a remainder under a second is cut to 0
        // and told as 1.
        const auto wait =
            std::chrono::duration_cast<std::chrono::seconds>(lastMinute_.front() + kMinute - now);
        const SearchAnswer refused =
            SearchAnswer::Limited("more than " + std::to_string(rules_.maxPerMinute) +
                                  " searches a minute; try again in " +
                                  DurationText(std::max<long long>(1, wait.count())));
        if (log_) log_({"search", "", 0, refused.reason});
        return refused;
    }
    // Noted before the lock is let go, so searches for other queries that start meanwhile count
    // this one.
    lastMinute_.push_back(now);
    calls_.Note(wallClock_());
    entry.fetching = true;
    lock.unlock();
    SearchAnswer answer;
    try {
        answer = upstream_.SearchWithin(key, deadline);
    } catch (const std::exception& error) {
        // Turned into an answer so that fetching is still cleared below; otherwise requests for
        // this query would wait on.
        answer = SearchAnswer::Failed(error.what());
    }
    if (answer.kind == SearchAnswer::Kind::Found && answer.hits.size() > kMaxSearchHits) {
        answer.hits.resize(kMaxSearchHits);
    }
    const Time answeredAt = clock_();
    const std::int64_t answeredWall = wallClock_();
    lock.lock();
    entry.fetching = false;
    entry.asked = true;
    entry.askedAt = answeredAt;
    if (answer.kind == SearchAnswer::Kind::Found) {
        entry.usedFor = rules_.keptFor;
        lastSuccess_ = answeredWall;
    } else {
        entry.usedFor = rules_.retryAfter;
        lastFailure_ = answeredWall;
        failureReason_ = answer.reason;
    }
    entry.answer = std::move(answer);
    changed_.notify_all();
    return entry.answer;
}

SearchStatus SearchCache::Status() const {
    const Time now = clock_();
    const std::int64_t wallNow = wallClock_();
    std::lock_guard<std::mutex> guard(mutex_);
    SearchStatus status;
    status.callsLastMinute = static_cast<int>(std::count_if(
        lastMinute_.begin(), lastMinute_.end(), [&](Time t) { return now - t < kMinute; }));
    status.callsLastHour = calls_.Since(wallNow, 60);
    status.callsLastDay = calls_.Since(wallNow, 24 * 60);
    status.maxPerMinute = rules_.maxPerMinute;
    status.asked = asked_;
    status.limited = limited_;
    status.kept = 0;
    // Adds 1 for an entry with an answer, 0 for one merely refused or still on its first search.
    entries_.ForEach([&](const std::string&, const Entry& entry) { status.kept += entry.asked; });
    status.maxQueries = rules_.maxQueries;
    status.lastSuccess = lastSuccess_;
    status.lastFailure = lastFailure_;
    status.failureReason = failureReason_;
    return status;
}

}  // namespace quotelark::quoteserver
