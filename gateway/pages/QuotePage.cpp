// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuotePage.h"

#include "PageText.h"
#include "SharePages.h"

namespace quotelark::quoteserver {

namespace {

// Draws a source's answer as a quote page whose markup a reader finds by fixed markers, so the
// exact characters of the rows matter. The outcome picks the shape: a table with a price row, the
// same table without one, or a page with no table. QuotePageAnswer wraps the result with its
// content type and the origin of the price.
constexpr std::size_t kMaxShownName = 64;
constexpr std::size_t kMaxShownReason = 240;

// Leaves BODY open, so each caller adds the closing tags itself.
std::string PageHead(const std::string& title) {
    return "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n";
}

// The page marker row, then the price row: the price starts 39 characters after the end of
// "<TD NOWRAP>Last" and ends at "</B>".
std::string QuoteTable(const std::string& name, const std::string& priceCell,
                       const std::string& change, const std::string& moreRows = {}) {
    return "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=2>\r\n"
           "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP><B>" +
           name + "</B></TD></TR>\r\n" + priceCell +
           "<TR><TD NOWRAP>Change</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT>" + change +
           "</FONT></TD></TR>\r\n" + moreRows + "</TABLE>\r\n";
}

// Both strings go in as they are, so a value from a source is escaped by the caller.
std::string InfoRow(const std::string& label, const std::string& value) {
    return "<TR><TD NOWRAP>" + label + "</TD>\r\n<TD ALIGN=RIGHT NOWRAP>" + value +
           "</TD></TR>\r\n";
}

// The 39 characters after "Last" are 5 for the closing TD, 2 for the line end, 23 for the TD with
// its attributes, 6 for FONT and 3 for B. A change to any of them moves the price away from where
// it is looked for.
std::string PriceRow(const std::string& price) {
    return "<TR><TD NOWRAP>Last</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" + price +
           "</B></FONT></TD></TR>\r\n";
}

}  // namespace

std::string NotFoundPage(const std::string& what) {
    return PageHead("Not Found") + "<P>No quote for " + EscapeHtml(what, kMaxShownName) +
           ".</P>\r\n</BODY></HTML>\r\n";
}

std::string QuotePage(const ShareSymbol& symbol, const SourceAnswer& answer) {
    const std::string name = EscapeHtml(symbol.Key(), kMaxShownName);
    switch (answer.outcome) {
        case Outcome::NotFound:
            // Passes the raw key, not name: NotFoundPage escapes it, and escaping twice would show
            // "&amp;" for an "&".
            return NotFoundPage(symbol.Key());
        case Outcome::Failed:
            // The empty price cell leaves out the "Last" row, so the marker row is there but no
            // price can be found.
            return PageHead("Quote " + name) + QuoteTable(name, "", "") +
                   "<P>No price now: " + EscapeHtml(answer.reason, kMaxShownReason) +
                   "</P>\r\n</BODY></HTML>\r\n";
        case Outcome::Found:
            break;
    }
    const ShareQuote& quote = answer.quote;
    std::string more;
    if (!quote.currency.empty())
        more += InfoRow("Currency", EscapeHtml(quote.currency, kMaxShownName));
    // UtcMinuteText would write "never" for 0, so the row is left out instead.
    if (quote.marketTime > 0) more += InfoRow("Time", UtcMinuteText(quote.marketTime));
    return PageHead("Quote " + name) +
           QuoteTable(name, PriceRow(quote.price), EscapeHtml(quote.change, kMaxShownName), more) +
           "</BODY></HTML>\r\n";
}

// The only closing B tag of this markup is in the name row, above the price, so a search onward
// from "Last" finds none.
std::string QuotePageWithoutPriceEnd(const ShareSymbol& symbol, const ShareQuote& quote) {
    const std::string name = EscapeHtml(symbol.Key(), kMaxShownName);
    return PageHead("Quote " + name) +
           QuoteTable(name, "<TR><TD NOWRAP>Last</TD><TD>" + quote.price + "</TD></TR>\r\n",
                      quote.change) +
           "</BODY></HTML>\r\n";
}

PageAnswer QuotePageAnswer(const ShareSymbol& symbol, const SourceAnswer& answer) {
    PageAnswer page;
    page.body = QuotePage(symbol, answer);
    page.contentType = "text/html";
    // status stays 200 for each outcome, NotFound and Failed included; for those two, servedBy and
    // answeredAt keep their empty defaults.
    if (answer.outcome == Outcome::Found) {
        page.servedBy = answer.quote.servedBy;
        page.answeredAt = answer.quote.answeredAt;
    }
    return page;
}

}  // namespace quotelark::quoteserver
