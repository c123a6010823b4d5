// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the quote and chart routes answer for a share. The server draws them from a source's
// answers; a decorator may answer some shares its own way (the simulated server's reserved
// codes).
#include <cstdint>
#include <string>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

struct PageAnswer {
    int status = 200;
    std::string body;
    std::string contentType;  // "" for an answer without a body
    // Which source gave the price on the page and when it answered (see ShareQuote); "" and 0
    // when the page has no price or they are not known.
    std::string servedBy;
    std::int64_t answeredAt = 0;
};

class SharePages {
  public:
    virtual ~SharePages() = default;
    // The quote page of a share whose code is not empty.
    virtual PageAnswer Quote(const ShareSymbol& symbol) = 0;
    // The chart image of a share whose code is not empty, for a chart period: 1 month,
    // 2 quarter, 3 year.
    virtual PageAnswer Chart(const ShareSymbol& symbol, int period) = 0;
};

// The quote page of a source's answer (QuotePage), with the source and time of its price.
PageAnswer QuotePageAnswer(const ShareSymbol& symbol, const SourceAnswer& answer);

}  // namespace quotelark::quoteserver
