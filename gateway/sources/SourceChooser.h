// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which source answers for a share: the sources of its country's order, one after the other,
// within the lookup's one deadline. A source is passed over when it fails, runs out of time
// for its own step, is over its pace, or answers with something that is no price; the first
// price found is the answer, with its closes from the same source. A source that refused us
// (SourceAnswer::refused: 401, 429, a note about limits) rests, for a minute at first and twice
// as long after each further refusal, up to an hour; a price from it ends its rest. A source
// that answers several shares in one request is handed, beside the share looked up, the other
// shares it would be the first to ask for; their prices come from it as if each were asked.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QuoteSource.h"
#include "SourcesSettings.h"

namespace quotelark::quoteserver {

struct RestSettings {
    std::chrono::seconds first{60};
    std::chrono::seconds longest{3600};
};

// A source the chooser may ask.
struct ChoosableSource {
    SourceId id;
    QuoteSource* source = nullptr;
    bool usable = true;  // false: a source wanting a key without one, never asked
};

// A source seen from the chooser, for the status page.
struct ChooserSourceState {
    SourceId id;
    bool usable = true;
    int refusals = 0;               // in a row, since its last price
    std::int64_t restingUntil = 0;  // Unix seconds; 0 when it is not resting
    std::int64_t lastFailure = 0;   // Unix seconds; 0 when none yet
    std::string failureReason;
};

// Which source served a share last, and when.
struct ServedBy {
    SourceId source;
    std::int64_t at = 0;  // Unix seconds
};

class SourceChooser : public QuoteSource {
  public:
    SourceChooser(std::vector<ChoosableSource> sources, SourcesSettings settings,
                  MonotonicClock clock = SteadyNow, WallClock wallClock = UnixNow,
                  RestSettings rest = {});
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    AlongAnswer LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                  const std::vector<ShareSymbol>& others,
                                  Deadline deadline) override;

    std::vector<ChooserSourceState> States() const;
    std::map<std::string, ServedBy> Served() const;  // by ShareSymbol::Key()

  private:
    struct Rest {
        int refusals = 0;
        std::optional<std::chrono::steady_clock::time_point> until;
        std::int64_t lastFailure = 0;
        std::string failureReason;
    };

    // The source that would be asked first for a share of this country now: usable and not
    // resting; nullptr for none.
    // The source of that id when it is there and may be asked, else null.
    const ChoosableSource* Usable(SourceId id) const;
    const ChoosableSource* FirstFor(const std::string& country) const;
    bool Resting(SourceId id) const;  // under the lock
    // Notes the source of a share's price, and writes it into the price; under the lock.
    void NoteServed(const std::string& key, SourceId id, ShareQuote& quote);

    std::vector<ChoosableSource> sources_;
    SourcesSettings settings_;
    MonotonicClock clock_;
    WallClock wallClock_;
    RestSettings rest_;
    mutable std::mutex mutex_;
    std::map<SourceId, Rest> rests_;
    std::map<std::string, ServedBy> served_;
};

}  // namespace quotelark::quoteserver
