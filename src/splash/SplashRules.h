// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"

namespace quotelark {

// The version label: "V<major>.<minor>", CR LF, then the comments text.
std::string VersionText(int major, int minor, const std::string& comments);

// The end of the splash window's timed wait, fixed once when the wait starts. It follows a
// clock that never goes back, so a wait across midnight still ends after its seconds.
class SplashDeadline {
  public:
    SplashDeadline(Clock& clock, std::int16_t seconds);
    bool Passed();
    // About chosen while the window shows: a fresh deadline, the seconds from now.
    void Restart(std::int16_t seconds);

  private:
    Clock& clock_;
    double deadline_;
};

// The timed wait: lets pending events run (handleEvents) until the deadline has passed, or
// until `ended` (when given) says the wait has no reason to go on.
void RunTimedWait(Clock& clock, std::int16_t seconds, const std::function<void()>& handleEvents,
                  const std::function<bool()>& ended = {});
// The same wait up to a deadline that may be restarted meanwhile.
void RunTimedWait(SplashDeadline& deadline, const std::function<void()>& handleEvents,
                  const std::function<bool()>& ended = {});

}  // namespace quotelark
