#include "CachingSource.h"

#include <algorithm>
#include <exception>

namespace quotelark::quoteserver {

void CallCounter::Note(std::int64_t now) {
    const std::int64_t minute = now / 60;
    Minute& slot = minutes_[static_cast<std::size_t>(minute % minutes_.size())];
    if (slot.minute != minute) slot = {minute, 0};
    ++slot.calls;
}

int CallCounter::Since(std::int64_t now, int minutes) const {
    const std::int64_t current = now / 60;
    int calls = 0;
    for (const Minute& slot : minutes_) {
        if (slot.minute > current - minutes && slot.minute <= current) calls += slot.calls;
    }
    return calls;
}

CachingSource::CachingSource(QuoteSource& upstream, MonotonicClock clock, CacheRules rules,
                             FailureLog log, WallClock wallClock)
    : upstream_(upstream),
      clock_(std::move(clock)),
      rules_(rules),
      log_(std::move(log)),
      wallClock_(std::move(wallClock)),
      entries_(rules.maxSymbols) {
    if (rules_.maxInFlight < 1) rules_.maxInFlight = 1;
    if (rules_.maxSymbols < 1) rules_.maxSymbols = 1;
}

SourceAnswer CachingSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    deadline = std::min(deadline, std::chrono::steady_clock::now() + rules_.lookupBudget);
    Time now = clock_();
    std::int64_t wallNow = wallClock_();
    std::unique_lock<std::mutex> lock(mutex_);
    Entry& entry = entries_.Take(symbol.Key());
    struct Release {
        Entry& entry;
        ~Release() { --entry.users; }  // under the lock: every path below returns holding it
    } release{entry};
    // A call for this share under way: its answer is this request's too. It ends within the
    // budget of the request that began it, which came earlier.
    changed_.wait(lock, [&] { return !entry.fetching; });

    if (!entry.asked || now - entry.askedAt >= entry.usedFor) {
        entry.fetching = true;
        if (!changed_.wait_until(lock, deadline, [&] { return inFlight_ < rules_.maxInFlight; })) {
            // No upstream call free in time: the share stays due for one, and this request gets
            // what a failure would give it.
            entry.fetching = false;
            changed_.notify_all();
            const SourceAnswer failure =
                SourceAnswer::Failed("no upstream call free within the lookup's time budget");
            if (log_) log_({symbol.Key(), "", 0, failure.reason});
            return Serve(entry, failure, now, wallNow, withHistory);
        }
        ++inFlight_;
        calls_.Note(wallNow);
        lock.unlock();
        SourceAnswer answer;
        try {
            answer = upstream_.LookupWithin(symbol, true, deadline);
        } catch (const std::exception& error) {
            answer = SourceAnswer::Failed(error.what());
        }
        const Time answeredAt = clock_();
        const std::int64_t answeredWall = wallClock_();
        auto kept = std::make_shared<const SourceAnswer>(std::move(answer));
        lock.lock();
        --inFlight_;
        entry.fetching = false;
        entry.asked = true;
        entry.askedAt = answeredAt;
        if (kept->outcome == Outcome::Failed) {
            entry.usedFor = rules_.retryAfter;
        } else {
            entry.usedFor =
                FreshFor(kept->quote.regular, answeredWall, rules_.freshFor, rules_.closedFor);
        }
        if (kept->outcome == Outcome::Found) {
            entry.good = kept;
            entry.goodAt = answeredAt;
            entry.goodWall = answeredWall;
        }
        entry.last = std::move(kept);
        if (answeredAt > now) now = answeredAt;
        wallNow = std::max(wallNow, answeredWall);
        changed_.notify_all();
    }
    return Serve(entry, *entry.last, now, wallNow, withHistory);
}

bool CachingSource::GoodStandsIn(const Entry& entry, Time now, std::int64_t wallNow) const {
    if (!entry.good) return false;
    if (now - entry.goodAt <= rules_.servedFor) return true;
    // A price taken while its market was closed is the price until the market opens again: a
    // failing source does not make it old.
    const TradingPeriod& regular = entry.good->quote.regular;
    return StateAt(regular, entry.goodWall) == MarketState::Closed &&
           wallNow < NextOpen(regular, entry.goodWall);
}

SourceAnswer CachingSource::Serve(const Entry& entry, const SourceAnswer& last, Time now,
                                  std::int64_t wallNow, bool withHistory) const {
    const SourceAnswer* chosen = &last;
    if (last.outcome == Outcome::Failed && GoodStandsIn(entry, now, wallNow)) {
        chosen = entry.good.get();
    }
    if (withHistory || chosen->outcome != Outcome::Found) return *chosen;
    SourceAnswer answer;
    answer.outcome = chosen->outcome;
    answer.reason = chosen->reason;
    answer.quote.price = chosen->quote.price;
    answer.quote.change = chosen->quote.change;
    answer.quote.currency = chosen->quote.currency;
    answer.quote.marketTime = chosen->quote.marketTime;
    answer.quote.regular = chosen->quote.regular;
    answer.quote.servedBy = chosen->quote.servedBy;
    answer.quote.answeredAt = chosen->quote.answeredAt;
    return answer;
}

CacheStatus CachingSource::Status() const {
    // Read under the lock, after every answer kept so far came; an age is still never shown
    // below zero, as if the share had not been asked yet.
    std::lock_guard<std::mutex> guard(mutex_);
    const Time now = clock_();
    const std::int64_t wallNow = wallClock_();
    CacheStatus status;
    status.maxSymbols = rules_.maxSymbols;
    status.callsLastHour = calls_.Since(wallNow, 60);
    status.callsLastDay = calls_.Since(wallNow, 24 * 60);
    status.shares.reserve(entries_.Size());
    entries_.ForEach([&](const std::string& key, const Entry& entry) {
        CachedShare share;
        share.symbol = key;
        if (entry.asked && entry.last) {
            share.outcome = entry.last->outcome;
            share.reason = entry.last->reason;
            share.ageSeconds = std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::seconds>(now - entry.askedAt).count());
            share.nextAskSeconds =
                std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(
                                              entry.askedAt + entry.usedFor - now)
                                              .count());
            const SourceAnswer* served = entry.last.get();
            if (served->outcome == Outcome::Failed && GoodStandsIn(entry, now, wallNow)) {
                served = entry.good.get();
                share.standIn = true;
            }
            if (served->outcome == Outcome::Found) {
                share.price = served->quote.price;
                share.currency = served->quote.currency;
                share.market = StateAt(served->quote.regular, wallNow);
            }
        }
        status.shares.push_back(std::move(share));
    });
    return status;
}

}  // namespace quotelark::quoteserver
