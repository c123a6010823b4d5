// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/AlertNotices.h"

#include <cstring>

#include "quotes/PriceRules.h"

namespace quotelark {

// Turns the icons of a finished update into an alert and notifies when that alert is new for the
// share. UpdateEnded compares it with the one held for the index; Forget empties that memory, so
// the next alert counts as new again.
Alert ShownAlert(const std::vector<const char*>& alertIcons) {
    if (alertIcons.empty()) return Alert::None;
    return std::strcmp(alertIcons.back(), kIconSell) == 0 ? Alert::Sell : Alert::Buy;
}

std::string AlertTitle(Alert alert, const std::string& shareCode) {
    return (alert == Alert::Sell ? "Sell alert: " : "Buy alert: ") + shareCode;
}

std::string AlertText(Alert alert, const std::string& price, const std::string& trigger,
                      const std::string& time) {
    const char* which = alert == Alert::Sell ? "sell" : "buy";
    return "Price " + price + ", " + which + " trigger " + trigger + ", updated " + time;
}

AlertNotices::AlertNotices(Notifier& notifier, bool enabled)
    : notifier_(notifier), enabled_(enabled) {}

void AlertNotices::UpdateEnded(int index, Alert alert, const std::string& shareCode,
                               const std::string& price, const std::string& trigger,
                               const std::string& time) {
    if (index < 0) return;
    const auto slot = static_cast<std::size_t>(index);
    // Grows on demand; indexes not seen yet hold None, so a first alert there counts as a change.
    if (slot >= held_.size()) held_.resize(slot + 1, Alert::None);
    const Alert before = held_[slot];
    // Stored before the tests below, even when notices are off. A None therefore re-arms the
    // share: Buy, None, Buy sends two notices, Buy, Buy only one.
    held_[slot] = alert;
    if (!enabled_ || alert == Alert::None || alert == before) return;
    notifier_.Notify(index, AlertTitle(alert, shareCode), AlertText(alert, price, trigger, time));
}

void AlertNotices::Forget() {
    held_.clear();
    ++generation_;
}

}  // namespace quotelark
