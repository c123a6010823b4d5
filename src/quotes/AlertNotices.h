// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "platform/Notifier.h"

namespace quotelark {

// The alert picture a share's update ends on.
enum class Alert { None, Buy, Sell };

// The alert that the icons of AlertIcons show: the last one loaded (sell when both fire).
Alert ShownAlert(const std::vector<const char*>& alertIcons);

// "Buy alert: CODE" or "Sell alert: CODE".
std::string AlertTitle(Alert alert, const std::string& shareCode);
// "Price P, buy trigger T, updated hh:mm" (sell for a sell alert).
std::string AlertText(Alert alert, const std::string& price, const std::string& trigger,
                      const std::string& time);

// Sends one desktop notification each time a share crosses into an alert. Each share index
// holds the alert its last complete update ended on; a share that is still in the same alert
// at its next update gets no new notification. Only complete updates count: an update that
// failed leaves what is held unchanged. The memory lives as long as the list it was built
// from; Forget clears it when the list is loaded anew.
class AlertNotices {
  public:
    // enabled: the [Alerts] Notify setting. Switched off, nothing is sent.
    AlertNotices(Notifier& notifier, bool enabled);

    // A complete update of share index ended on alert. trigger is the trigger of that alert
    // as the entry holds it, time the update's "hh:mm".
    void UpdateEnded(int index, Alert alert, const std::string& shareCode, const std::string& price,
                     const std::string& trigger, const std::string& time);
    void Forget();
    // Changes at every Forget: an update that began before it belongs to a list that is gone.
    unsigned Generation() const { return generation_; }

  private:
    Notifier& notifier_;
    bool enabled_;
    std::vector<Alert> held_;  // by share index
    unsigned generation_ = 0;
};

}  // namespace quotelark
