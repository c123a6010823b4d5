#include "CachingSource.h"

#include <algorithm>
#include <exception>

namespace quotelark::quoteserver {

CachingSource::CachingSource(QuoteSource& upstream, MonotonicClock clock, CacheRules rules,
                             FailureLog log)
    : upstream_(upstream), clock_(std::move(clock)), rules_(rules), log_(std::move(log)) {
    if (rules_.maxInFlight < 1) rules_.maxInFlight = 1;
}

SourceAnswer CachingSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    deadline = std::min(deadline, std::chrono::steady_clock::now() + rules_.lookupBudget);
    Time now = clock_();
    std::unique_lock<std::mutex> lock(mutex_);
    Entry& entry = entries_[symbol.Key()];
    // A call for this share under way: its answer is this request's too. It ends within the
    // budget of the request that began it, which came earlier.
    changed_.wait(lock, [&] { return !entry.fetching; });

    const auto wait = entry.last.outcome == Outcome::Failed ? rules_.retryAfter : rules_.freshFor;
    if (!entry.asked || now - entry.askedAt >= wait) {
        entry.fetching = true;
        if (!changed_.wait_until(lock, deadline, [&] { return inFlight_ < rules_.maxInFlight; })) {
            // No upstream call free in time: the share stays due for one, and this request gets
            // what a failure would give it.
            entry.fetching = false;
            changed_.notify_all();
            const SourceAnswer failure =
                SourceAnswer::Failed("no upstream call free within the lookup's time budget");
            if (log_) log_(symbol.Key() + " (not asked) status none: " + failure.reason);
            return Serve(entry, failure, now, withHistory);
        }
        ++inFlight_;
        lock.unlock();
        SourceAnswer answer;
        try {
            answer = upstream_.LookupWithin(symbol, true, deadline);
        } catch (const std::exception& error) {
            answer = SourceAnswer::Failed(error.what());
        }
        const Time answeredAt = clock_();
        lock.lock();
        --inFlight_;
        entry.fetching = false;
        entry.asked = true;
        entry.askedAt = answeredAt;
        if (answer.outcome == Outcome::Found) {
            entry.haveGood = true;
            entry.goodAt = answeredAt;
            entry.good = answer;
        }
        entry.last = std::move(answer);
        if (answeredAt > now) now = answeredAt;
        changed_.notify_all();
    }
    return Serve(entry, entry.last, now, withHistory);
}

SourceAnswer CachingSource::Serve(const Entry& entry, const SourceAnswer& last, Time now,
                                  bool withHistory) const {
    const SourceAnswer* chosen = &last;
    if (last.outcome == Outcome::Failed && entry.haveGood &&
        now - entry.goodAt <= rules_.servedFor) {
        chosen = &entry.good;
    }
    if (withHistory || chosen->outcome != Outcome::Found) return *chosen;
    SourceAnswer answer;
    answer.outcome = chosen->outcome;
    answer.reason = chosen->reason;
    answer.quote.price = chosen->quote.price;
    answer.quote.change = chosen->quote.change;
    answer.quote.currency = chosen->quote.currency;
    answer.quote.marketTime = chosen->quote.marketTime;
    return answer;
}

}  // namespace quotelark::quoteserver
