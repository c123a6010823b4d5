#include "app/RefreshScheduler.h"

#include <cmath>

#include "common/PlainNumber.h"
#include "sharelist/ShareList.h"

namespace quotelark {

std::optional<std::int16_t> RefreshMinutes(std::string_view refreshText) {
    const std::string text = StripTabs(refreshText);
    if (text.find_first_not_of(' ') == std::string::npos) return 0;  // empty, or blanks only
    const std::optional<double> value = PlainNumber(text);
    if (!value) return std::nullopt;
    double minutes = std::nearbyint(*value);  // the default rounding: halves go to the even one
    if (minutes < -32768.0 || minutes > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(minutes);
}

RefreshScheduler::RefreshScheduler(SharedState& state) : state_(state) {}

void RefreshScheduler::Tick(std::vector<std::string>& lstshares,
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
        state_.ShareFields = SplitFields(lstshares[i]);
        if (state_.ShareFields.size() < 4) continue;
        std::optional<std::int16_t> minutes = RefreshMinutes(state_.ShareFields[3]);
        if (!minutes) continue;
        if (counter == *minutes && !IsTrue(state_.Busy)) updateShare(static_cast<std::int16_t>(i));
        if (*minutes > largest) largest = *minutes;
    }
    if (counter >= largest) state_.MinuteCounter = Untyped::Number(0);
}

}  // namespace quotelark
