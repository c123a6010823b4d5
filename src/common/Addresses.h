// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "common/LocalGateway.h"
#include "platform/SettingsSource.h"

namespace quotelark {

// The three server addresses, read from the settings file's [Addresses] section.
// A missing file or key gives the default: the local quote server.
struct Addresses {
    static constexpr const char* kDefaultServer = kGatewayAddress;
    static constexpr const char* kDefaultUpdateSite = kGatewayHostPort;

    std::string QuoteServerAddress = kDefaultServer;     // scheme and host of the quote pages
    std::string ChartServerAddress = kDefaultServer;     // scheme and host of the chart images
    std::string UpdateSiteAddress = kDefaultUpdateSite;  // the web site the About window opens
};

Addresses LoadAddresses(SettingsSource& settings);

}  // namespace quotelark
