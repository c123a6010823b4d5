#pragma once
#include <string>

#include "PriceModel.h"

namespace httplib {
class Server;
}

namespace quotelark::quoteserver {

// Share codes that make the server answer in a particular way, for any country:
inline constexpr const char* kCodeNoPage = "NOPAGE";      // a page that is not a quote page
inline constexpr const char* kCodeNoPrice = "NOPRICE";    // a quote page without a price
inline constexpr const char* kCodeNoEnd = "NOEND";        // a price that never ends
inline constexpr const char* kCodeEmpty = "EMPTY";        // a quote page with an empty price
inline constexpr const char* kCodeComma = "COMMA";        // a price above 1,000 with a comma
inline constexpr const char* kCodeNoChart = "NOCHART";    // charts answer 404 with no body
inline constexpr const char* kCodeBadChart = "BADCHART";  // charts that are no picture

// The quote page of a share at a step of the model.
std::string QuotePage(const std::string& country, const std::string& code, const PriceModel& model,
                      std::int64_t step);

// Chart period of a chart query: 1 month, 2 quarter, 3 year; 0 when the query names none.
int ChartPeriodOfQuery(const std::string& c1, const std::string& c3, const std::string& e1);

// Sets up the routes, "/", the quote pages and the chart images, and the socket options.
void InstallRoutes(httplib::Server& server, const PriceModel& model);

}  // namespace quotelark::quoteserver
