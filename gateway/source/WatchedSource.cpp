// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchedSource.h"

namespace quotelark::quoteserver {

// Passes each lookup to the wrapped source and records the outcome in one status that Status
// copies out. The source is held by reference and must outlive this object. The mutex covers only
// the record, not the lookup, so slow lookups do not wait for one another.
WatchedSource::WatchedSource(std::string name, QuoteSource& source, WallClock wallClock)
    : source_(source), wallClock_(std::move(wallClock)) {
    status_.name = std::move(name);
}

SourceAnswer WatchedSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    SourceAnswer answer = source_.LookupWithin(symbol, withHistory, deadline);
    Note(symbol, answer);
    return answer;
}

AlongAnswer WatchedSource::LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                             const std::vector<ShareSymbol>& others,
                                             Deadline deadline) {
    AlongAnswer answer = source_.LookupAlongWithin(symbol, withHistory, others, deadline);
    Note(symbol, answer.own);
    return answer;
}

void WatchedSource::Note(const ShareSymbol& symbol, const SourceAnswer& answer) {
    const std::int64_t now = wallClock_();
    std::lock_guard<std::mutex> guard(mutex_);
    ++status_.calls;
    // Any outcome but Failed counts as a success. A later success leaves the last failure and its
    // reason standing.
    if (answer.outcome == Outcome::Failed) {
        status_.lastFailure = now;
        status_.failureReason = symbol.Key() + ": " + answer.reason;
    } else {
        status_.lastSuccess = now;
    }
}

SourceStatus WatchedSource::Status() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return status_;
}

}  // namespace quotelark::quoteserver
