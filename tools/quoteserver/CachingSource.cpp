/*
 * Answers share lookups from a per-share entry and calls the upstream source only when that entry
 * is too old. One mutex guards the entries and the call count, and is released during the upstream
 * call. One condition variable serves both waits: for a share's running call and for a free call
 * slot.
 */
#include "CachingSource.h"

#include <exception>

namespace quotelark::quoteserver {

CachingSource::CachingSource(QuoteSource& upstream, MonotonicClock clock, CacheRules rules)
    : upstream_(upstream), clock_(std::move(clock)), rules_(rules) {
    // With a limit below one, the wait for a free slot would never end.
    if (rules_.maxInFlight < 1) rules_.maxInFlight = 1;
}

SourceAnswer CachingSource::Lookup(const ShareSymbol& symbol, bool withHistory) {
    Time now = clock_();
    std::unique_lock<std::mutex> lock(mutex_);
    // The reference outlives the unlocking below because a std::map does not move its elements
    // when others are added.
    Entry& entry = entries_[symbol.Key()];
    // A call for this share under way: its answer is this request's too.
    changed_.wait(lock, [&] { return !entry.fetching; });

    const auto wait = entry.last.outcome == Outcome::Failed ? rules_.retryAfter : rules_.freshFor;
    if (!entry.asked || now - entry.askedAt >= wait) {
        // Set before waiting for a slot, since that wait releases the mutex and another request
        // for this share could otherwise start a second call.
        entry.fetching = true;
        changed_.wait(lock, [&] { return inFlight_ < rules_.maxInFlight; });
        ++inFlight_;
        lock.unlock();
        SourceAnswer answer;
        try {
            answer = upstream_.Lookup(symbol, true);
        } catch (const std::exception& error) {
            // A thrown std::exception becomes a failed answer, so the slot and the fetching mark
            // are still given back below.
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
        // Ages are judged after the call: with servedFor at 900 s, a good price 890 s old before a
        // failed 20 s call is now 910 s old and no longer served.
        if (answeredAt > now) now = answeredAt;
        changed_.notify_all();
    }
    return Serve(entry, now, withHistory);
}

SourceAnswer CachingSource::Serve(const Entry& entry, Time now, bool withHistory) const {
    const SourceAnswer* chosen = &entry.last;
    if (entry.last.outcome == Outcome::Failed && entry.haveGood &&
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
