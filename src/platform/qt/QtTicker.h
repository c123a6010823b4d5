#pragma once
#include <QTimer>

#include "platform/Ticker.h"

namespace quotelark {

class QtTicker : public Ticker {
  public:
    QtTicker();
    void Start(int intervalMs, std::function<void()> onTick) override;
    void Stop() override;
    bool Running() const override;

  private:
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace quotelark
