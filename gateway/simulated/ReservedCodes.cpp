// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReservedCodes.h"

#include "QuotePage.h"

namespace quotelark::quoteserver {

// Wraps another set of pages and steps in for three reserved codes, whatever the country. Quotes
// for kCodeNoEnd ask the source directly, past the inner pages; the chart codes ask neither.
ReservedCodePages::ReservedCodePages(SharePages& pages, QuoteSource& source)
    : pages_(pages), source_(source) {}

PageAnswer ReservedCodePages::Quote(const ShareSymbol& symbol) {
    if (symbol.code != kCodeNoEnd) return pages_.Quote(symbol);
    const SourceAnswer answer = source_.Lookup(symbol, false);
    PageAnswer page = QuotePageAnswer(symbol, answer);
    // Only a found quote has a price to leave open; other outcomes keep the ordinary page.
    if (answer.outcome == Outcome::Found)
        page.body = QuotePageWithoutPriceEnd(symbol, answer.quote);
    return page;
}

PageAnswer ReservedCodePages::Chart(const ShareSymbol& symbol, int period) {
    if (symbol.code == kCodeNoChart) return {404, "", ""};
    if (symbol.code == kCodeBadChart) return {200, NotFoundPage(symbol.Key()), "text/html"};
    return pages_.Chart(symbol, period);
}

}  // namespace quotelark::quoteserver
