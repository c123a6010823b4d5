// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated prices, their history and texts, and the simulated catalogue of shares.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "Markets.h"
#include "PriceModel.h"
#include "SimulatedSearch.h"
#include "SimulatedSource.h"

namespace quotelark::quoteserver {
namespace {

// Checks the simulated side of the gateway without a network: the price model, the source built on
// it, the price texts and the share catalogue. A PriceModel gives a price from a share's key and a
// step number, and the source turns such prices into dated closes, with the current day handed in
// as a function. The catalogue test runs each share through both symbol conversions, so an entry
// whose symbol and code disagree is caught there.
TEST(PriceModelTest, PricesMoveAndStayAboveZero) {
    PriceModel model(false, 30);
    std::set<double> seen;
    // Negative steps count too: a history reaches back before step 0, and prices there must be
    // positive and repeatable as well.
    for (std::int64_t step = -500; step < 500; ++step) {
        double price = model.PriceAt("GB:ABC", step);
        EXPECT_GT(price, 0);
        EXPECT_EQ(price, model.PriceAt("GB:ABC", step));  // the same history every time
        seen.insert(price);
    }
    EXPECT_GT(seen.size(), 100u);
    // The arguments are the last step, the number of points and the gap between them: 10, 3 and 5
    // give steps 0, 5 and 10, oldest first.
    EXPECT_EQ(model.History("GB:ABC", 10, 3, 5),
              (std::vector<double>{model.PriceAt("GB:ABC", 0), model.PriceAt("GB:ABC", 5),
                                   model.PriceAt("GB:ABC", 10)}));
    EXPECT_EQ(PriceModel(true, 30).CurrentStep(), 0);
}

TEST(SimulatedSourceTest, HistoryIsAYearOfWeekdaysEndingWithThePrice) {
    const PriceModel model(true, 30);
    // 2026-12-13 is a Sunday: the newest close is Friday's.
    SimulatedSource source(model, [] { return 20800; });
    const SourceAnswer answer = source.Lookup({"GB", "ABC"}, true);
    ASSERT_EQ(answer.outcome, Outcome::Found);
    const std::vector<DatedClose>& closes = answer.quote.closes;
    // 261 is 52 weeks of five weekdays plus one day, so an unbroken run ending on Friday 20798
    // starts on Friday 20434. The assertion stops the test here because back() on an empty vector
    // is undefined.
    ASSERT_EQ(closes.size(), 261u);
    EXPECT_EQ(closes.back().day, 20798);
    EXPECT_EQ(FormatPrice(closes.back().close), answer.quote.price);
    for (std::size_t i = 0; i < closes.size(); ++i) {
        // Day 0, 1 January 1970, was a Thursday, so adding 3 makes Monday 0 and Sunday 6: 20798 +
        // 3 leaves 4, a Friday.
        EXPECT_LT(((closes[i].day + 3) % 7), 5) << closes[i].day;  // Monday to Friday
        if (i > 0) {
            EXPECT_LT(closes[i - 1].day, closes[i].day);
        }
    }
    EXPECT_TRUE(source.Lookup({"GB", "ABC"}, false).quote.closes.empty());
}

TEST(PriceModelTest, PriceTexts) {
    EXPECT_EQ(FormatPrice(512.5), "512.50");
    EXPECT_EQ(FormatPrice(0.01), "0.01");
    EXPECT_EQ(FormatPriceGrouped(999.99), "999.99");
    EXPECT_EQ(FormatPriceGrouped(1234.5), "1,234.50");
    EXPECT_EQ(FormatPriceGrouped(1234567), "1,234,567.00");
}

TEST(SimulatedCatalogueTest, EveryShareGivesItsSymbolBack) {
    for (const SearchHit& share : SimulatedCatalogue()) {
        EXPECT_EQ(YahooSymbol(share.country, share.code).value_or(""), share.symbol) << share.code;
        const std::optional<ListedShare> listed =
            ShareOfSymbol(share.symbol, share.exchange, share.type);
        // The assertion has to come before the dereference below, which is undefined for an empty
        // optional.
        ASSERT_TRUE(listed) << share.symbol;
        EXPECT_EQ(*listed, (ListedShare{share.country, share.code}));
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
