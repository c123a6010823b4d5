// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A source seen from outside: its last success and its last failure, for the status page.
#include <mutex>
#include <string>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

struct SourceStatus {
    std::string name;
    std::int64_t lastSuccess = 0;  // Unix seconds; 0 when none yet (not found is a success)
    std::int64_t lastFailure = 0;  // Unix seconds; 0 when none yet
    std::string failureReason;     // of the last failure
    long calls = 0;
};

// Hands every lookup on to the source and notes how it went.
class WatchedSource : public QuoteSource {
  public:
    WatchedSource(std::string name, QuoteSource& source, WallClock wallClock = UnixNow);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    // One call, however many shares it took along; how it went is its own share's.
    AlongAnswer LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                  const std::vector<ShareSymbol>& others,
                                  Deadline deadline) override;
    SourceStatus Status() const;

  private:
    void Note(const ShareSymbol& symbol, const SourceAnswer& answer);

    QuoteSource& source_;
    WallClock wallClock_;
    mutable std::mutex mutex_;
    SourceStatus status_;
};

}  // namespace quotelark::quoteserver
