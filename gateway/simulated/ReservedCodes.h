// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Share codes that make the simulated server answer in a particular shape, for any country (the
// simulation's own codes, which shape its answers, are in SimulatedSource.h), and the pages that
// answer them.
#include "QuoteSource.h"
#include "SharePages.h"

namespace quotelark::quoteserver {

inline constexpr const char* kCodeNoEnd = "NOEND";        // a price that never ends
inline constexpr const char* kCodeNoChart = "NOCHART";    // charts answer 404 with no body
inline constexpr const char* kCodeBadChart = "BADCHART";  // charts that are no picture

// The pages of the codes above; every other share's pages as the inner pages answer them. The
// price of NOEND is the source's. Both must outlive this.
class ReservedCodePages : public SharePages {
  public:
    ReservedCodePages(SharePages& pages, QuoteSource& source);
    PageAnswer Quote(const ShareSymbol& symbol) override;
    PageAnswer Chart(const ShareSymbol& symbol, int period) override;

  private:
    SharePages& pages_;
    QuoteSource& source_;
};

}  // namespace quotelark::quoteserver
