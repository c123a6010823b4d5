// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RefreshScheduler.h"

#include "sharelist/ShareList.h"

namespace quotelark {

RefreshScheduler::RefreshScheduler(SharedState& state) : state_(state) {}

void RefreshScheduler::Tick(const std::vector<ShareEntry>& lstshares,
                            const std::function<void(std::int16_t)>& updateShare) {
    // A tick that comes while an earlier tick's update waits for its transfers is lost, as
    // one that finds Busy set.
    if (IsTrue(state_.Busy) || ticking_) return;
    struct Ticking {
        bool& flag;
        explicit Ticking(bool& f) : flag(f) { flag = true; }
        ~Ticking() { flag = false; }  // also when an update leaves by an exception
    } ticking(ticking_);
    std::int64_t counter = state_.MinuteCounter.AsNumber() + 1;
    state_.MinuteCounter = Untyped::Number(counter);
    std::int64_t largest = 0;
    // The list is measured afresh each round: an update may reload it.
    for (std::size_t i = 0; i < lstshares.size() && i <= static_cast<std::size_t>(kMaxShares);
         ++i) {
        // A copy: the update may reload the list.
        const std::optional<std::int16_t> minutes = lstshares[i].Minutes();
        if (!minutes) continue;
        if (counter == *minutes && !IsTrue(state_.Busy)) updateShare(static_cast<std::int16_t>(i));
        if (*minutes > largest) largest = *minutes;
    }
    if (counter >= largest) state_.MinuteCounter = Untyped::Number(0);
}

}  // namespace quotelark
