// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "common/SharedState.h"
#include "sharelist/ShareEntry.h"

namespace quotelark {

// The refresh cycle, advanced once a minute by the controller's timer. A share whose refresh
// minutes (read once, when its entry was made) equal the minute count is updated; the count
// starts again after the largest refresh minutes of the list. An entry without usable refresh
// minutes is never due.
class RefreshScheduler {
  public:
    explicit RefreshScheduler(SharedState& state);

    void Tick(const std::vector<ShareEntry>& lstshares,
              const std::function<void(std::int16_t)>& updateShare);

  private:
    SharedState& state_;
    bool ticking_ = false;
};

}  // namespace quotelark
