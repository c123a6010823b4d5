// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the requests of the live sources share: the address as the log shows it, the base
// address as it is joined to paths, the failure of a request that did not complete, and the
// shares one request asks for together.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// The symbols one request asks for: the share's own first, then those of the others the source
// can take with it (symbolOf gives a share's symbol, or nothing when it cannot), each symbol once,
// most in all; and where each after the first stands in the others.
struct BatchSymbols {
    std::vector<std::string> symbols;
    std::vector<std::size_t> places;
};
BatchSymbols BatchOf(std::string own, const std::vector<ShareSymbol>& others, std::size_t most,
                     const std::function<std::optional<std::string>(const ShareSymbol&)>& symbolOf);

// The symbols as a request's list: each escaped for the address, joined by commas.
std::string JoinedForAddress(const std::vector<std::string>& symbols);

}  // namespace quotelark::quoteserver
