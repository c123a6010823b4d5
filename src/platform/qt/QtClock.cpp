/*
 * Reads the time of day from the wall clock and MonotonicSeconds from a timer started in the
 * constructor.
 */
#include "platform/qt/QtClock.h"

#include <QTime>

namespace quotelark {

QtClock::QtClock() { elapsed_.start(); }

TimeOfDay QtClock::Now() {
    const QTime now = QTime::currentTime();
    return TimeOfDay{now.hour(), now.minute(), now.second()};
}

double QtClock::MonotonicSeconds() { return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9; }

}  // namespace quotelark
