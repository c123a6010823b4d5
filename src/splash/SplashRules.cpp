// SPDX-License-Identifier: GPL-3.0-or-later
#include "splash/SplashRules.h"

namespace quotelark {

// Builds the version label and runs the splash's timed wait, in which RunTimedWait handles events
// and then asks a deadline held by reference, so an event handler can restart it during the wait.
std::string VersionText(int major, int minor, const std::string& comments) {
    return "V" + std::to_string(major) + "." + std::to_string(minor) + "\r\n" + comments;
}

SplashDeadline::SplashDeadline(Clock& clock, std::int16_t seconds)
    : clock_(clock), deadline_(clock.MonotonicSeconds() + seconds) {}

bool SplashDeadline::Passed() { return clock_.MonotonicSeconds() >= deadline_; }

void SplashDeadline::Restart(std::int16_t seconds) {
    deadline_ = clock_.MonotonicSeconds() + seconds;
}

void RunTimedWait(Clock& clock, std::int16_t seconds, const std::function<void()>& handleEvents,
                  const std::function<bool()>& ended) {
    SplashDeadline deadline(clock, seconds);
    RunTimedWait(deadline, handleEvents, ended);
}

void RunTimedWait(SplashDeadline& deadline, const std::function<void()>& handleEvents,
                  const std::function<bool()>& ended) {
    // Events are handled at least once, even for zero or negative seconds. An empty `ended` must
    // be tested first, as calling it would throw.
    do {
        handleEvents();
    } while (!deadline.Passed() && !(ended && ended()));
}

}  // namespace quotelark
