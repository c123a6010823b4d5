// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

namespace quotelark {

// A repeating timer on the user-interface thread.
class Ticker {
  public:
    virtual ~Ticker() = default;
    virtual void Start(int intervalMs, std::function<void()> onTick) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
};

}  // namespace quotelark
