// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the requests of the live sources share: the address as the log shows it, the base
// address as it is joined to paths, and the failure of a request that did not complete.
#include <string>

#include "HttpsClient.h"
#include "QuoteSource.h"

namespace quotelark::quoteserver {

// The address as the log shows it: a crumb or a key in the query (crumb=, apikey=, token=) is
// not written out.
std::string AddressForLog(const std::string& url);

// The base address without the slashes at its end, so that paths are joined to it.
std::string WithoutTrailingSlash(std::string base);

// The failure of a lookup at this request, with what the request's answer says of the network
// and the deadline (neither, for one that completed).
SourceAnswer FailedRequest(const HttpAnswer& answer, std::string why);

}  // namespace quotelark::quoteserver
