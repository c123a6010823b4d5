/*
 * Serves Clock through Qt; the elapsed timer must be started before its first reading.
 */
#pragma once
#include <QElapsedTimer>

#include "platform/Clock.h"

namespace quotelark {

class QtClock : public Clock {
  public:
    QtClock();
    TimeOfDay Now() override;
    double MonotonicSeconds() override;

  private:
    QElapsedTimer elapsed_;
};

}  // namespace quotelark
