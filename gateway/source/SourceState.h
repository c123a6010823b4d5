// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the status page shows of the choice among sources: each source's state (never its key)
// and which source served each share.
#include <cstdint>
#include <string>

namespace quotelark::quoteserver {

struct ChoiceSourceState {
    std::string name;         // "yahoo", "twelvedata"
    bool needsKey = false;    // a source that is asked only with the user's key
    bool keySet = false;      // whether the user gave it one
    int callsLastMinute = 0;  // against its pace; for sources without one, 0
    int callsLastDay = 0;
    int perMinute = 0;  // its pace; 0 for no limit
    int perDay = 0;
    std::int64_t lastFailure = 0;  // Unix seconds; 0 when none yet
    std::string failureReason;
    std::int64_t restingUntil = 0;  // Unix seconds; 0 when it is not resting
};

struct ServedShare {
    std::string symbol;      // "GB:VOD"
    std::string source;      // "twelvedata"
    std::int64_t at = 0;     // Unix seconds
    std::string sourceName;  // "Twelve Data", as the quote page's header names it
};

}  // namespace quotelark::quoteserver
