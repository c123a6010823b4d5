// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/ShareStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace quotelark {
namespace {

// Fixes the tip text for each status kind and the reading of a quote's origin from two raw
// strings. StatusTip gives a fixed sentence for the kinds without a price and builds the Price tip
// from price, share code and time, so the seconds of 14:05:59 are dropped, not rounded up.
// OriginOf treats its two inputs independently, so an unusable time still leaves the source in
// place.
TEST(StatusTipTest, EachStatusHasItsTip) {
    ShareStatus price;
    price.kind = StatusKind::Price;
    price.price = "512.50";
    price.shareCode = "ABC";
    price.updatedAt = {14, 5, 59};
    price.timeSeparator = ":";
    const std::pair<StatusKind, std::string> cases[] = {
        {StatusKind::Offline, "Waiting for Connection!"},
        {StatusKind::Downloading, "Downloading Share Data"},
        {StatusKind::GettingChart, "Getting Share Price Graph"},
        {StatusKind::NotFound, "Last Update:  Error ... Not Found"},
        {StatusKind::NoPrice, "Last Update:  Cannot find share value"},
        {StatusKind::Price, "512.50 - (ABC) - Updated 14:05"},
    };
    for (const auto& [kind, tip] : cases) {
        ShareStatus status = price;  // only a price's status shows its price
        status.kind = kind;
        EXPECT_EQ(StatusTip(status), tip);
        EXPECT_EQ(IsProgress(kind),
                  kind == StatusKind::Downloading || kind == StatusKind::GettingChart);
    }
}

// Blanks around either string are trimmed and control characters are cut out, so
// "Yahoo\r\nX-Other: 1" ends up on one line. The time must be plain digits that fit the number
// type: a sign, a point or too many digits gives nullopt, while "0" counts as a time.
TEST(OriginOfTest, TheSourcesNameAndWhenItWasAsked) {
    struct Case {
        std::string source;
        std::string asked;
        QuoteOrigin origin;
    } cases[] = {
        {"Twelve Data", "1798812120", {"Twelve Data", 1798812120}},
        {"  Finnhub\t", " 1798812120 ", {"Finnhub", 1798812120}},
        {"Yahoo\r\nX-Other: 1", "0", {"YahooX-Other: 1", 0}},
        {"Alpha\x7FVantage\x01", "", {"AlphaVantage", std::nullopt}},
        {"", "1798812120", {"", 1798812120}},
        {"", "", {"", std::nullopt}},
        // Not a time in whole seconds.
        {"S", "-5", {"S", std::nullopt}},
        {"S", "+5", {"S", std::nullopt}},
        {"S", "17988.5", {"S", std::nullopt}},
        {"S", "1798812120x", {"S", std::nullopt}},
        {"S", "yesterday", {"S", std::nullopt}},
        {"S", "99999999999999999999999", {"S", std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OriginOf(c.source, c.asked), c.origin) << c.source << " / " << c.asked;
}

}  // namespace
}  // namespace quotelark
