// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTimer>

#include "platform/Ticker.h"

namespace quotelark {

class QtTicker : public Ticker {
  public:
    // intervalMs > 0 replaces every interval the ticker is started with: the whole-program soak
    // and the memory benchmark run the program's minute in a fraction of a second.
    explicit QtTicker(int intervalMs = 0);
    void Start(int intervalMs, std::function<void()> onTick) override;
    void Stop() override;
    bool Running() const override;

  private:
    int intervalMs_;
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace quotelark
