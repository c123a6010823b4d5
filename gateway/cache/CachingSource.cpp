// SPDX-License-Identifier: GPL-3.0-or-later
#include "CachingSource.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace quotelark::quoteserver {

// The slots form a ring of 1440 minutes. At now = 86520 the minute is 1442 and the slot is 2,
// which may still hold minute 2; the differing stamp makes its count restart at 0.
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
        // The running minute counts as one of the window: with current 1442 and minutes 60, the
        // minutes 1383 to 1442 are added up.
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
    // With a limit below 1 no call could ever be free, and each due lookup would wait until its
    // deadline.
    if (rules_.maxInFlight < 1) rules_.maxInFlight = 1;
    if (rules_.maxSymbols < 1) rules_.maxSymbols = 1;
}

namespace {

using namespace std::chrono_literals;

// Requests for a share less than this far apart are one visit (its page, then its chart).
constexpr auto kSameVisit = 10s;
// A share taken along is due at most this much after it is next expected.
constexpr auto kNearlyDue = 5s;

// Whether what was taken at takenWall while its market was closed still holds at wallNow: it
// holds until the market opens again.
bool TakenWhileClosedHolds(const TradingPeriod& regular, std::int64_t takenWall,
                           std::int64_t wallNow) {
    return StateAt(regular, takenWall) == MarketState::Closed &&
           wallNow < NextOpen(regular, takenWall);
}

}  // namespace

bool CachingSource::TakenAlong(const Entry& entry, Time now) const {
    if (!entry.asked || entry.fetching || !entry.wanted || entry.wantedEvery <= Time::duration{}) {
        return false;
    }
    const Time expected = entry.wantedAt + entry.wantedEvery;
    if (now > expected + entry.wantedEvery) return false;  // no longer asked for as it was
    const Time nextAsk = std::max(expected, now);
    if (nextAsk >= now + rules_.freshFor) return false;  // a price got now is stale by then
    return entry.askedAt + entry.usedFor <= nextAsk + kNearlyDue;
}

bool CachingSource::HistoryDue(const Entry& entry, Time now, std::int64_t wallNow) const {
    if (!entry.historyAsked) return true;
    const auto life = entry.closes.empty() ? rules_.retryAfter : rules_.closesFor;
    // Closes taken while the market was closed are the closes until it opens again.
    const bool closedSince = !entry.closes.empty() &&
                             TakenWhileClosedHolds(entry.historyPeriod, entry.historyWall, wallNow);
    if (now - entry.historyAt >= life && !closedSince) return true;
    // The closes go with the price served only when both came from the same source.
    const SourceAnswer* served = Served(entry, entry.last.get(), now, wallNow);
    return served != nullptr && served->outcome == Outcome::Found &&
           served->quote.servedBy != entry.closesFrom;
}

void CachingSource::Keep(Entry& entry, SourceAnswer answer, bool askedHistory, Time at,
                         std::int64_t wall) {
    entry.asked = true;
    entry.askedAt = at;
    if (answer.outcome == Outcome::Failed) {
        entry.usedFor = rules_.retryAfter;
    } else {
        entry.usedFor = FreshFor(answer.quote.regular, wall, rules_.freshFor, rules_.closedFor);
    }
    if (answer.outcome == Outcome::Found && (askedHistory || !answer.quote.closes.empty())) {
        entry.closes = std::move(answer.quote.closes);
        entry.closesFrom = answer.quote.servedBy;
        entry.historyAsked = true;
        entry.historyAt = at;
        entry.historyWall = wall;
        entry.historyPeriod = answer.quote.regular;
    }
    answer.quote.closes.clear();
    auto kept = std::make_shared<const SourceAnswer>(std::move(answer));
    if (kept->outcome == Outcome::Found) {
        entry.good = kept;
        entry.goodAt = at;
        entry.goodWall = wall;
    }
    entry.last = std::move(kept);
}

SourceAnswer CachingSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    deadline = std::min(deadline, std::chrono::steady_clock::now() + rules_.lookupBudget);
    Time now = clock_();
    std::int64_t wallNow = wallClock_();
    std::unique_lock<std::mutex> lock(mutex_);
    const std::string key = symbol.Key();
    Entry& entry = entries_.Take(key);
    if (!entry.wanted) entry.symbol = symbol;  // a new entry
    struct Release {
        Entry& entry;
        ~Release() { --entry.users; }  // under the lock: every path below returns holding it
    } release{entry};
    if (!entry.wanted || now - entry.wantedAt >= kSameVisit) {
        entry.wantedEvery = entry.wanted ? now - entry.wantedAt : Time::duration{};
        entry.wantedAt = now;
        entry.wanted = true;
    }
    // A call for this share under way: its answer is this request's too. It ends within the
    // budget of the request that began it, which came earlier.
    changed_.wait(lock, [&] { return !entry.fetching; });

    const bool priceDue = !entry.asked || now - entry.askedAt >= entry.usedFor;
    if (priceDue || (withHistory && HistoryDue(entry, now, wallNow))) {
        entry.fetching = true;
        if (!changed_.wait_until(lock, deadline, [&] { return inFlight_ < rules_.maxInFlight; })) {
            // No upstream call free in time: the share stays due for one, and this request gets
            // what a failure would give it.
            entry.fetching = false;
            changed_.notify_all();
            const SourceAnswer failure =
                SourceAnswer::Failed("no upstream call free within the lookup's time budget");
            if (log_) log_({key, "", 0, failure.reason});
            return Serve(entry, failure, now, wallNow, withHistory);
        }
        // The closes are asked for the charts, and with a share's first lookup (a chart is
        // usually asked for right after its page); such a lookup asks for its share alone.
        const bool askHistory = withHistory || !entry.historyAsked;
        std::vector<Entry*> along;
        std::vector<ShareSymbol> alongSymbols;
        if (!askHistory) {
            entries_.ForEach([&](const std::string&, Entry& candidate) {
                if (along.size() >= rules_.maxAlong || &candidate == &entry) return;
                if (!TakenAlong(candidate, now)) return;
                candidate.fetching = true;  // neither dropped nor asked twice meanwhile
                along.push_back(&candidate);
                alongSymbols.push_back(candidate.symbol);
            });
        }
        ++inFlight_;
        calls_.Note(wallNow);
        lock.unlock();
        AlongAnswer answer;
        try {
            answer = upstream_.LookupAlongWithin(symbol, askHistory, alongSymbols, deadline);
        } catch (const std::exception& error) {
            answer = {SourceAnswer::Failed(error.what()), {}};
        }
        const Time answeredAt = clock_();
        const std::int64_t answeredWall = wallClock_();
        lock.lock();
        --inFlight_;
        entry.fetching = false;
        Keep(entry, std::move(answer.own), askHistory, answeredAt, answeredWall);
        for (Entry* other : along) other->fetching = false;
        for (auto& [place, other] : answer.others) {
            if (place < along.size() && other.outcome == Outcome::Found) {
                Keep(*along[place], std::move(other), false, answeredAt, answeredWall);
            }
        }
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
    return TakenWhileClosedHolds(entry.good->quote.regular, entry.goodWall, wallNow);
}

const SourceAnswer* CachingSource::Served(const Entry& entry, const SourceAnswer* last, Time now,
                                          std::int64_t wallNow) const {
    if (last != nullptr && last->outcome == Outcome::Failed && GoodStandsIn(entry, now, wallNow))
        return entry.good.get();
    return last;
}

SourceAnswer CachingSource::Serve(const Entry& entry, const SourceAnswer& last, Time now,
                                  std::int64_t wallNow, bool withHistory) const {
    SourceAnswer answer = *Served(entry, &last, now, wallNow);
    if (withHistory && answer.outcome == Outcome::Found &&
        entry.closesFrom == answer.quote.servedBy) {
        answer.quote.closes = entry.closes;
    }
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
            const SourceAnswer* served = Served(entry, entry.last.get(), now, wallNow);
            share.standIn = served != entry.last.get();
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
