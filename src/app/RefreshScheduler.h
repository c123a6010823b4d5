#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/SharedState.h"

namespace quotelark {

// The refresh cycle, advanced once a minute by the controller's timer. Each share whose
// refresh interval (field 4 of its entry, in minutes) divides the minute count is updated.
class RefreshScheduler {
public:
    explicit RefreshScheduler(SharedState& state);

    void Tick(std::vector<std::string>& lstshares,
              const std::function<void(std::int16_t)>& updateShare);

private:
    SharedState& state_;
};

}  // namespace quotelark
