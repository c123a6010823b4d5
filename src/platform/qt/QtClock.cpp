// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtClock.h"

#include <QDateTime>
#include <QTime>

namespace quotelark {

// Time of day and Unix seconds are read from the system clock at every call, while the elapsed
// timer, started on construction, backs the monotonic seconds.
QtClock::QtClock() { elapsed_.start(); }

TimeOfDay QtClock::Now() {
    const QTime now = QTime::currentTime();
    return TimeOfDay{now.hour(), now.minute(), now.second()};
}

double QtClock::MonotonicSeconds() { return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9; }

std::int64_t QtClock::UnixSeconds() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace quotelark
