// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/QuotePage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quotelark {

namespace {

// Builds a share's quote address and cuts two things out of the page it names: the price as raw
// text, and the day's change with its percentage. CutDayMove needs the price text that CutPrice
// yields, and reads both numbers through PlainDecimal, which refuses text that is only partly a
// number. Nothing is kept between calls.
constexpr std::string_view kChangeMarker = "<TD NOWRAP>Change</TD>";
constexpr std::string_view kChangeStart = "<FONT>";
constexpr std::string_view kChangeEnd = "</FONT>";
// How far after the row's label its value may start: the row's own next cell, not a later one.
constexpr std::size_t kChangeCellWithin = 64;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A plain number: an optional sign, digits (in groups of three after a comma, as a price may
// carry them), and an optional point with digits after it. The digits of the text, without
// its sign and separators, in `digits`.
std::optional<double> PlainDecimal(std::string_view text, std::string& digits) {
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    digits.clear();
    std::size_t i = 0;
    std::size_t group = 0;  // digits since the last separator
    bool grouped = false;
    for (; i < text.size() && text[i] != '.'; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            ++group;
        } else if (c == ',' && group > 0 && (!grouped || group == 3)) {
            grouped = true;
            group = 0;
        } else {
            return std::nullopt;
        }
    }
    // The last group has no comma after it, so its length is tested here: "1,23" is refused. So is
    // ".5", which has no digit before the point.
    if (digits.empty() || (grouped && group != 3)) return std::nullopt;
    if (i < text.size()) {
        digits += '.';
        const std::size_t before = digits.size();
        for (++i; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            digits += text[i];
        }
        if (digits.size() == before) return std::nullopt;
    }
    const double value = std::strtod(digits.c_str(), nullptr);
    // A run of digits too long for a double reads as infinity and is refused.
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::string QuoteUrl(const std::string& quoteServerAddress, const ShareEntry& share) {
    if (!share.Has(ShareField::Country)) return {};
    std::string url = quoteServerAddress;
    url.append(kQuotePath).append(share.Country()).append("%3A").append(share.Code());
    return url;
}

PriceCut CutPrice(std::string_view page, std::string& price) {
    // Only the presence of this marker counts; the price marker is then searched from the start of
    // the page, so their order is not checked.
    if (page.find(kPageMarker) == std::string_view::npos) return PriceCut::PageMarkerMissing;
    std::size_t marker = page.find(kPriceMarker);
    if (marker == std::string_view::npos) return PriceCut::PriceMarkerMissing;
    std::size_t start = marker + kPriceOffset;
    if (start > page.size()) return PriceCut::PriceEndMissing;
    std::size_t end = page.find(kPriceEnd, start);
    if (end == std::string_view::npos) return PriceCut::PriceEndMissing;
    // The only write to price: on every other result the caller's text stays as it was.
    price.assign(page.substr(start, end - start));
    return PriceCut::Found;
}

std::optional<DayMove> CutDayMove(std::string_view page, std::string_view price) {
    const std::size_t marker = page.find(kChangeMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    const std::size_t after = marker + kChangeMarker.size();
    const std::size_t start = page.find(kChangeStart, after);
    // The gap runs from the end of the label to the start of the tag: 64 characters pass, 65 do
    // not.
    if (start == std::string_view::npos || start - after > kChangeCellWithin) return std::nullopt;
    const std::size_t valueAt = start + kChangeStart.size();
    const std::size_t end = page.find(kChangeEnd, valueAt);
    if (end == std::string_view::npos) return std::nullopt;

    std::string changeDigits;
    std::string priceDigits;
    const std::optional<double> change =
        PlainDecimal(page.substr(valueAt, end - valueAt), changeDigits);
    const std::optional<double> now = PlainDecimal(price, priceDigits);
    if (!change || !now) return std::nullopt;
    // The close of the day before: a price of 1,095.48 with a change of -4.52 gives 1100.00, and
    // so "-0.41%". The test below also keeps the division from a zero close.
    const double before = *now - *change;
    if (!(before > 0)) return std::nullopt;

    char percent[48];
    double share = *change / before * 100.0;
    if (std::fabs(share) < 0.005) share = 0.0;  // no "-0.00%"
    std::snprintf(percent, sizeof percent, "%+.2f%%", share);
    // The sign is put back here because changeDigits carries neither sign nor commas: "-1,234.50"
    // is shown as "-1234.50", and "-0.00" as "+0.00". The decimals stay as the page wrote them.
    const bool falling = *change < 0 && changeDigits.find_first_not_of("0.") != std::string::npos;
    return DayMove{(falling ? "-" : "+") + changeDigits, percent};
}

}  // namespace quotelark
