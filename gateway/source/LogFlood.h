// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gateway's log while a source keeps failing: a day without network must not fill a
// journal. One line per kind of failure (SourceFailure::Kind) is written per minute at most; the
// failures of that kind held back meanwhile are counted, and the count rides on the next line
// written.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "Failure.h"
#include "QuoteSource.h"

namespace quotelark::quoteserver {

// Where the limiter writes: one line, without its line end.
using LineLog = std::function<void(const std::string& line)>;

class LogFloodLimiter {
  public:
    static constexpr std::chrono::seconds kWindow{60};

    LogFloodLimiter(LineLog out, MonotonicClock clock = SteadyNow,
                    std::chrono::seconds window = kWindow);
    // Writes the failure's line, or holds it back when one of its kind was written within the
    // window. Safe to call from several threads.
    void Log(const SourceFailure& failure);

  private:
    // Kinds seen at most; past it, those whose window has passed with nothing held back go.
    static constexpr std::size_t kMaxKinds = 256;
    struct Kind {
        std::chrono::steady_clock::time_point writtenAt;
        long heldBack = 0;
    };
    void Forget(std::chrono::steady_clock::time_point now);

    LineLog out_;
    MonotonicClock clock_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
};

}  // namespace quotelark::quoteserver
