// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quote pages the program reads, in the one shape it knows: the page marker row, then the
// price between "<TD NOWRAP>Last" and "</B>", 39 characters after the end of the first.
#include <string>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

// The page for a source's answer. A price gives a quote page with the price at the markers;
// no such share a page that is not a quote page; a failure a quote page without a price.
std::string QuotePage(const ShareSymbol& symbol, const SourceAnswer& answer);

// A page that is not a quote page: "No quote for WHAT."
std::string NotFoundPage(const std::string& what);

// A quote page whose price has no end marker after it.
std::string QuotePageWithoutPriceEnd(const ShareSymbol& symbol, const ShareQuote& quote);

}  // namespace quotelark::quoteserver
