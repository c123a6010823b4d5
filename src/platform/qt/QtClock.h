// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QElapsedTimer>

#include "platform/Clock.h"

namespace quotelark {

// Gives local time of day, Unix time and seconds since construction, with the elapsed timer as its
// only state.
class QtClock : public Clock {
  public:
    QtClock();
    TimeOfDay Now() override;
    double MonotonicSeconds() override;
    std::int64_t UnixSeconds() override;

  private:
    QElapsedTimer elapsed_;
};

}  // namespace quotelark
