// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

#include "HttpExchange.h"
#include "PriceModel.h"
#include "QuotePage.h"
#include "QuoteSource.h"
#include "ReservedCodes.h"
#include "SearchSource.h"
#include "SimulatedSearch.h"
#include "SimulatedSource.h"
#include "StatusPage.h"

namespace quotelark::quoteserver {

struct ServerOptions {
    bool reservedCodes = true;  // the codes of ReservedCodes.h take effect
    std::string about = "This is the local quote server: its prices are simulated.";
    std::string version;
    // The facts of the status page, "/" and "/status.json"; when none is given, the simulated
    // mode's: the mode, the version and the time since the routes were set up.
    std::function<StatusSnapshot()> status;
    // What /search asks; it must outlive the server. When none is given, the simulated routes
    // search the simulated shares, and the routes of another source answer /search with 404.
    SearchSource* search = nullptr;
};

// Chart period of a chart query: 1 month, 2 quarter, 3 year; 0 when the query names none.
int ChartPeriodOfQuery(const std::string& c1, const std::string& c3, const std::string& e1);

// The answer of /search: {"query": "...", "results": [{"code", "country", "symbol", "name",
// "exchange", "type"}, ...]} for a search that found (perhaps nothing); for a failure or a
// search refused for the limit {"query": "...", "reason": "..."}. Text that is not UTF-8 is
// replaced, never thrown on.
std::string SearchJson(const std::string& query, const SearchAnswer& answer);

// The headers of a quote page with a price: the source that gave it, as the status page names
// it, and when that source answered, Unix seconds (a price kept and served again keeps the
// time of its answer).
inline constexpr const char* kSourceHeader = "X-Quotelark-Source";
inline constexpr const char* kAnsweredHeader = "X-Quotelark-Asked";

// Sets up the routes, the status page ("/", "/status.json"), the quote pages, the chart
// images and the share search ("/search?q=TEXT", as JSON). Only GET and
// HEAD are answered (others get 405), and only when the Host header names the server on loopback
// (IsOwnHost); any other gets 403 and nothing else. No answer carries CORS headers. The source must
// outlive the server.
void InstallRoutes(Router& server, QuoteSource& source, const ServerOptions& options);

// The same, with the simulated prices of the model.
void InstallRoutes(Router& server, const PriceModel& model, const ServerOptions& options = {});

}  // namespace quotelark::quoteserver
