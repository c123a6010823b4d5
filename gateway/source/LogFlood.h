#pragma once
// The gateway's log while a source keeps failing: a day without network must not fill a
// journal. One line per kind of failure and source is written per minute at most; the lines of
// that kind held back meanwhile are counted, and the count rides on the next line written.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

// The kind of a failure line, as the limiter groups them. The sources' lines read
// "SHARE ADDRESS status S: REASON": the share does not count, the address counts by its scheme
// and host (the source), the status as it is, and the reason without its figures (times, sizes,
// ports). Any other line is its own kind, figures left out.
std::string FailureKind(const std::string& line);

class LogFloodLimiter {
  public:
    static constexpr std::chrono::seconds kWindow{60};

    LogFloodLimiter(FailureLog out, MonotonicClock clock = SteadyNow,
                    std::chrono::seconds window = kWindow);
    // Writes the line, or holds it back when a line of its kind was written within the window.
    // Safe to call from several threads.
    void Log(const std::string& line);

  private:
    // Kinds seen at most; past it, those whose window has passed with nothing held back go.
    static constexpr std::size_t kMaxKinds = 256;
    struct Kind {
        std::chrono::steady_clock::time_point writtenAt;
        long heldBack = 0;
    };
    void Forget(std::chrono::steady_clock::time_point now);

    FailureLog out_;
    MonotonicClock clock_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
};

}  // namespace quotelark::quoteserver
