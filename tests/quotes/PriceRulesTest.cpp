// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/PriceRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Fakes.h"

namespace quotelark {
namespace {

// Checks the price rules by tables of texts and expected results, each row standing on its own.
// Prices stay texts: the alerts go by the number a text starts with, the first-price rule wants
// the entire text to be a number, and the movement icon compares the characters alone. One price
// can therefore count differently from rule to rule, as 1,234.00 reads as 1 for an alert but is
// stored as 1234.00.
TEST(LeadingNumberValueTest, ReadsTheLeadingNumber) {
    // Blanks, tabs and line feeds are skipped even between digits, a carriage return ends the
    // number, D counts as E, and an exponent without digits is dropped: 3E+ reads 3.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"100", 100},
        {"99.5", 99.5},
        {" 12 ", 12},
        {"1 2\t3\n4", 1234},
        {"1,234.00", 1},
        {"-3.5", -3.5},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"1E3", 1000},
        {"1D2", 100},
        {"2e-1", 0.2},
        {"3E", 3},
        {"3E+", 3},
        {"12abc", 12},
        {"- 4", -4},
        {"$5", 0},
        {"-", 0},
        {".", 0},
        {"\r5", 0},
        {"0x1F", 0},
        {"1e400", HUGE_VAL},
        {"1e-400", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingNumberValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// Past the range of a double a number reads as infinity or 0 by its size, whatever its exponent
// looks like; long digit runs inside the range read as their value.
TEST(LeadingNumberValueTest, OutOfRangeReadsAsTheExtremeOfItsSize) {
    // More zeros than a double's exponent can follow, so digits and exponent have to be weighed
    // together: 400 zeros after the point, then 1e500, is 1e-401 times 1e500, which is 1e99.
    const std::string zeros(400, '0');
    struct Case {
        std::string text;
        double value;
    } cases[] = {
        {"." + std::string(323, '0') + "1", 0},
        {"-." + zeros + "1", 0},
        {"0." + zeros + "1", 0},
        {"." + std::string(350, '0') + "1e+10", 0},
        {"1" + zeros, HUGE_VAL},
        {"-1" + zeros, -HUGE_VAL},
        {"1" + zeros + ".5", HUGE_VAL},
        {"1" + zeros + "e-800", 0},
        {"1000e-400", 0},
        {"0.001e400", HUGE_VAL},
        {"1e99999999999999999999999", HUGE_VAL},
        {"1e-99999999999999999999999", 0},
        {zeros + "1e999", HUGE_VAL},
        {"0." + zeros + "1e500", 1e99},
        {"1" + zeros + "e-100", 1e300},
        {"1" + zeros + "D-100", 1e300},
        {std::string(30, '0') + "12.5", 12.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingNumberValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// 12abc is replaced although its leading number is 12: the entire text must be a number other than
// zero, blanks around it aside.
TEST(NeedsFirstPriceTest, StoredPriceThatIsNoNumberOrZeroIsReplaced) {
    fakes::FakeLocale locale;
    struct Case {
        const char* stored;
        bool needed;
    } cases[] = {
        {"", true},  {"0", true},       {"0.00", true}, {"abc", true}, {"12abc", true},
        {" ", true}, {"512.50", false}, {" 7 ", false}, {"-3", false}, {"1e2", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NeedsFirstPrice(c.stored, locale), c.needed) << '"' << c.stored << '"';
    }
}

TEST(MovementIconTest, ComparesThePricesAsTexts) {
    // The last row splits its literal because a hex escape takes in each hex digit that follows
    // it; the 1 would become part of the code.
    struct Case {
        const char* stored;
        const char* now;
        const char* icon;
    } cases[] = {
        {"9.50", "10.00", kIconDown},  // '9' sorts after '1'
        {"100", "99", kIconUp},        // '1' sorts before '9'
        {"12.5", "12.50", kIconUp},    // the shorter text is the smaller
        {"12.50", "12.50", kIconUnchanged},
        {"12.50", "", kIconDown},  // every text is greater than the empty one
        {"", "", kIconUnchanged},
        {"abc", "ABC", kIconDown},  // no case folding
        {"1",
         "\xA3"
         "1",
         kIconUp},  // codes above 127 sort after the digits
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(MovementIcon(c.stored, c.now), c.icon) << c.stored << " vs " << c.now;
    }
}

// An empty trigger does not fire, while a single blank is a trigger of 0 and fires a sell at a
// price of 0.
TEST(AlertIconsTest, BuyAtOrAboveAndSellAtOrBelowThePrice) {
    using Icons = std::vector<std::string>;
    struct Case {
        const char* buy;
        const char* sell;
        const char* price;
        Icons icons;
    } cases[] = {
        {"100", "", "100", {kIconBuy}},
        {"100", "", "99.5", {kIconBuy}},
        {"100", "", "100.5", {}},
        {"", "200", "200", {kIconSell}},
        {"", "200", "200.5", {kIconSell}},
        {"", "200", "199.5", {}},
        {"300", "100", "150", {kIconBuy, kIconSell}},  // sell is loaded last and shows
        {"", "", "150", {}},
        {"", " ", "0", {kIconSell}},  // one blank reads 0
        {"", " ", "-1", {}},
        {"0", "", "", {kIconBuy}},          // the empty price reads 0
        {"5", "", "1,234.00", {kIconBuy}},  // the price reads 1
    };
    for (const Case& c : cases) {
        // Copied into strings so that the comparison goes by the text, not by the pointers.
        Icons icons;
        for (const char* icon : AlertIcons(c.buy, c.sell, c.price)) icons.push_back(icon);
        EXPECT_EQ(icons, c.icons) << "buy " << c.buy << " sell " << c.sell << " price " << c.price;
    }
}

// A comma separates the fields of an entry, so one inside a price would shift those after it.
TEST(StoredPriceFormTest, TakesOutWhatWouldBreakTheEntry) {
    EXPECT_EQ(StoredPriceForm("512.50"), "512.50");
    EXPECT_EQ(StoredPriceForm("1,234.00"), "1234.00");
    EXPECT_EQ(StoredPriceForm("5\r\n6\r7\n"), "567");
    EXPECT_EQ(StoredPriceForm(""), "");
}

TEST(UpdatedTipTest, PriceCodeAndTimeOfDay) {
    // Seconds are dropped, not rounded: 14:05:59 shows as 14:05.
    EXPECT_EQ(UpdatedTip("512.50", "ABC", {14, 5, 59}, ":"), "512.50 - (ABC) - Updated 14:05");
    EXPECT_EQ(UpdatedTip("", "X", {0, 0, 0}, "."), " - (X) - Updated 00.00");
    EXPECT_EQ(UpdatedTip("1", "X", {23, 59, 0}, ":"), "1 - (X) - Updated 23:59");
}

}  // namespace
}  // namespace quotelark
