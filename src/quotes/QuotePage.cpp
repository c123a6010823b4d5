#include "quotes/QuotePage.h"

namespace quotelark {

std::string QuoteUrl(const std::string& quoteServerAddress,
                     const std::vector<std::string>& fields) {
    if (fields.size() < 5) return {};
    std::string url = quoteServerAddress;
    url.append(kQuotePath).append(fields[4]).append("%3A").append(fields[0]);
    return url;
}

PriceCut CutPrice(std::string_view page, std::string& price) {
    if (page.find(kPageMarker) == std::string_view::npos) return PriceCut::PageMarkerMissing;
    std::size_t marker = page.find(kPriceMarker);
    if (marker == std::string_view::npos) return PriceCut::PriceMarkerMissing;
    std::size_t start = marker + kPriceOffset;
    if (start > page.size()) return PriceCut::PriceEndMissing;
    std::size_t end = page.find(kPriceEnd, start);
    if (end == std::string_view::npos) return PriceCut::PriceEndMissing;
    price.assign(page.substr(start, end - start));
    return PriceCut::Found;
}

}  // namespace quotelark
