// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sharelist/ShareEntry.h"

namespace quotelark {

// The update of one share: fetch its quote, show the outcome in its icon and tip, and store
// the new price in its entry of lstshares. Failures show only in the icon and tip.
// priceBox is the main controller's price box, shared by all shares.
class ShareUpdate {
  public:
    virtual ~ShareUpdate() = default;
    virtual void UpdateShare(std::int16_t index, std::vector<ShareEntry>& lstshares,
                             std::string& priceBox) = 0;
    // The controller has loaded the share list anew: whatever the update remembers of each
    // share index is forgotten.
    virtual void ListReloaded() {}
};

}  // namespace quotelark
