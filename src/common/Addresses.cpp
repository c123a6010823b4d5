// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Addresses.h"

namespace quotelark {

// Starts from the struct's defaults and replaces an address only when its key holds non-empty
// text, so a blank entry still leaves the default.
Addresses LoadAddresses(SettingsSource& settings) {
    Addresses addresses;
    auto read = [&](const char* key, std::string& target) {
        if (auto value = settings.Read("Addresses", key); value && !value->empty()) target = *value;
    };
    read("QuoteServerAddress", addresses.QuoteServerAddress);
    read("ChartServerAddress", addresses.ChartServerAddress);
    read("UpdateSiteAddress", addresses.UpdateSiteAddress);
    return addresses;
}

}  // namespace quotelark
