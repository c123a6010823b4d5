// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogFlood.h"

namespace quotelark::quoteserver {

// Passes on the first failure of a kind and counts its repeats until the window has passed. The
// map of kinds is shared between threads and guarded by the mutex, while the line itself is
// written after the lock is released.
LogFloodLimiter::LogFloodLimiter(LineLog out, MonotonicClock clock, std::chrono::seconds window)
    : out_(std::move(out)), clock_(std::move(clock)), window_(window) {}

void LogFloodLimiter::Forget(std::chrono::steady_clock::time_point now) {
    std::erase_if(kinds_, [&](const auto& entry) {
        // A kind with failures held back stays, or their count would be lost.
        return entry.second.heldBack == 0 && now - entry.second.writtenAt >= window_;
    });
}

void LogFloodLimiter::Log(const SourceFailure& failure) {
    const std::string kind = failure.Kind();
    long heldBack = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto now = clock_();
        auto found = kinds_.find(kind);
        if (found != kinds_.end() && now - found->second.writtenAt < window_) {
            // writtenAt stays as it is, so steady failures still get a line once per window.
            ++found->second.heldBack;
            return;
        }
        if (found != kinds_.end()) heldBack = found->second.heldBack;
        if (found == kinds_.end() && kinds_.size() >= kMaxKinds) Forget(now);
        kinds_[kind] = Kind{now, 0};
    }
    const std::string line = failure.Line();
    if (heldBack == 0) {
        out_(line);
    } else {
        out_(line + " [" + std::to_string(heldBack) + " more like it held back]");
    }
}

}  // namespace quotelark::quoteserver
