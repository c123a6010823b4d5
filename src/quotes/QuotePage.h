// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "sharelist/ShareEntry.h"

namespace quotelark {

// The quote page of a share and the three text markers the price is cut at.
inline constexpr std::string_view kQuotePath = "/investor/quotes/quotes.asp?Symbol=";
inline constexpr std::string_view kPageMarker = "COLSPAN=5 HEIGHT=18 NOWRAP>";
inline constexpr std::string_view kPriceMarker = "<TD NOWRAP>Last";
inline constexpr std::string_view kPriceEnd = "</B>";
// The price text starts this many characters after the start of the price marker (39 after
// its end).
inline constexpr std::size_t kPriceOffset = 54;

// The quote address of a share: server + path + country + "%3A" + code, both fields exactly as
// they stand in the entry. Empty when the entry has no country code (fewer than five fields).
std::string QuoteUrl(const std::string& quoteServerAddress, const ShareEntry& share);

enum class PriceCut {
    Found,               // the price text was cut (it may be empty)
    PageMarkerMissing,   // not a quote page (failed transfers included)
    PriceMarkerMissing,  // a quote page without a price
    PriceEndMissing,     // the price marker is there, but no price end at or after the price start
};

// Finds the markers in the page and, when they are all there, cuts the price text.
PriceCut CutPrice(std::string_view page, std::string& price);

// The day's move, as the label and the tooltip show it: the change with its sign ("-4.52",
// "+0.00") and the change in per cent of the day before's close, with two decimals and a sign
// ("-0.41%", "+0.00%").
struct DayMove {
    std::string change;
    std::string percent;
};

// The page's "Change" row beside the price cut from it: the change's number, which must be a
// plain number (a sign, digits with a point, thousands separators as a price may carry), and
// the price before it (price - change) above zero. Nothing when the page has no such row, the
// row ends before its value does, or either number is not one. Never touches the price cut.
std::optional<DayMove> CutDayMove(std::string_view page, std::string_view price);

}  // namespace quotelark
