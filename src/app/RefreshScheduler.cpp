#include "app/RefreshScheduler.h"

namespace quotelark {

RefreshScheduler::RefreshScheduler(SharedState& state) : state_(state) {}

void RefreshScheduler::Tick(std::vector<std::string>& lstshares,
                            const std::function<void(std::int16_t)>& updateShare) {
    (void)lstshares;
    (void)updateShare;
    (void)state_;
}

}  // namespace quotelark
