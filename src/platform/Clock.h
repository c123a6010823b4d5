// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace quotelark {

struct TimeOfDay {
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    int second = 0;  // 0 to 59
};

class Clock {
  public:
    virtual ~Clock() = default;
    // The local time of day.
    virtual TimeOfDay Now() = 0;
    // Seconds from an arbitrary start; never goes back (not at midnight either).
    virtual double MonotonicSeconds() = 0;
    // The calendar time: seconds since 1970-01-01 00:00 UTC. It may jump when the system's
    // clock is set.
    virtual std::int64_t UnixSeconds() = 0;
};

}  // namespace quotelark
