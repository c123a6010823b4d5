/*
 * Wraps a quote source, passing each lookup through unchanged and recording its time and outcome
 * in a status that Status copies out under the same mutex.
 */
#include "WatchedSource.h"

namespace quotelark::quoteserver {

WatchedSource::WatchedSource(std::string name, QuoteSource& source, WallClock wallClock)
    : source_(source), wallClock_(std::move(wallClock)) {
    status_.name = std::move(name);
}

SourceAnswer WatchedSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    SourceAnswer answer = source_.LookupWithin(symbol, withHistory, deadline);
    const std::int64_t now = wallClock_();
    // Locked only after the source has answered, so a slow lookup holds up neither Status nor
    // other lookups.
    std::lock_guard<std::mutex> guard(mutex_);
    ++status_.calls;
    if (answer.outcome == Outcome::Failed) {
        status_.lastFailure = now;
        status_.failureReason = symbol.Key() + ": " + answer.reason;
    } else {
        status_.lastSuccess = now;
    }
    return answer;
}

SourceStatus WatchedSource::Status() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return status_;
}

}  // namespace quotelark::quoteserver
