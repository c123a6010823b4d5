// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/QuotePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quotelark {
namespace {

// Checks what is cut out of a quote page by plain text search, and the address such a page is
// asked from. CutPrice needs the page marker somewhere, then takes the first price marker, skips
// 39 characters and returns everything up to the next closing tag. CutDayMove gets the page
// together with a price. The pages are put together from the pieces below, so that a case can
// change or drop one of them.
const std::string kPage = "<TABLE><TR><TD COLSPAN=5 HEIGHT=18 NOWRAP>ABC PLC</TD></TR>";
const std::string kMarker = "<TD NOWRAP>Last";
// Only the length counts: 39 times x in its place gives the same cut.
const std::string kFiller39 = "</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>";  // 39 characters

struct CutCase {
    // Becomes part of the test's name, so it may hold no blanks or punctuation.
    const char* name;
    std::string page;
    PriceCut result;
    std::string price;  // when found
};

class PriceCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(PriceCutTest, CutsAtTheMarkers) {
    const CutCase& c = GetParam();
    // Shows whether a failed cut leaves the caller's text alone, and tells a price found empty
    // from one not set.
    std::string price = "left over";
    EXPECT_EQ(CutPrice(c.page, price), c.result);
    EXPECT_EQ(price, c.result == PriceCut::Found ? c.price : "left over");
}

// Where the count of 39 falls decides the odd cases. Thirty x, a closing tag and five x use up the
// gap, so the price is 99. After 38 x the gap takes in the opening bracket of the closing tag, and
// the price starts at its slash: /B>12. A page that ends before or at the start of the price
// counts as one without a price end.
INSTANTIATE_TEST_SUITE_P(
    Pages, PriceCutTest,
    ::testing::Values(
        CutCase{"Usual", kPage + kMarker + kFiller39 + "512.50</B></FONT>", PriceCut::Found,
                "512.50"},
        CutCase{"PriceMarkerBeforePageMarker", kMarker + kFiller39 + "7.25</B>" + kPage,
                PriceCut::Found, "7.25"},
        CutCase{"AnyThirtyNineCharacters", kPage + kMarker + std::string(39, 'x') + "1,234.00</B>",
                PriceCut::Found, "1,234.00"},
        CutCase{"PriceEndRightAtTheStart", kPage + kMarker + kFiller39 + "</B>", PriceCut::Found,
                ""},
        CutCase{"PriceEndInsideTheGapIsPassedOver",
                kPage + kMarker + std::string(30, 'x') + "</B>xxxxx" + "99</B>", PriceCut::Found,
                "99"},
        CutCase{"PriceEndOverlappingTheStartIsPassedOver",
                kPage + kMarker + std::string(38, 'x') + "</B>12</B>", PriceCut::Found, "/B>12"},
        CutCase{"FirstPriceMarkerCounts",
                kPage + kMarker + kFiller39 + "1</B>" + kMarker + kFiller39 + "2</B>",
                PriceCut::Found, "1"},
        CutCase{"PriceWithLineBreak", kPage + kMarker + kFiller39 + "5\r\n6</B>", PriceCut::Found,
                "5\r\n6"},
        CutCase{"EmptyPage", "", PriceCut::PageMarkerMissing, ""},
        CutCase{"NoPageMarker", kMarker + kFiller39 + "1</B>", PriceCut::PageMarkerMissing, ""},
        CutCase{"LowerCasePageMarker",
                "colspan=5 height=18 nowrap>" + kMarker + kFiller39 + "1</B>",
                PriceCut::PageMarkerMissing, ""},
        CutCase{"NoPriceMarker", kPage + "<TD NOWRAP>Change" + kFiller39 + "1</B>",
                PriceCut::PriceMarkerMissing, ""},
        CutCase{"LowerCasePriceMarker", kPage + "<td nowrap>last" + kFiller39 + "1</B>",
                PriceCut::PriceMarkerMissing, ""},
        CutCase{"NoPriceEndAfterTheStart", kPage + kMarker + "</B>" + std::string(60, 'x'),
                PriceCut::PriceEndMissing, ""},
        CutCase{"PageEndsInsideTheGap", kPage + kMarker + "</TD>", PriceCut::PriceEndMissing, ""},
        CutCase{"PageEndsAtTheStart", kPage + kMarker + kFiller39, PriceCut::PriceEndMissing, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuoteUrlTest, InsertsCountryAndCodeAsTheyStand) {
    const std::string server = "http://127.0.0.1:8642";
    // The fifth field and the first go into the address unescaped, blanks included. An entry of
    // four fields has no country and gives an empty address.
    EXPECT_EQ(QuoteUrl(server, ShareEntry("ABC,,,5,GB,0")),
              "http://127.0.0.1:8642/investor/quotes/quotes.asp?Symbol=GB%3AABC");
    EXPECT_EQ(QuoteUrl(server, ShareEntry(" A C ,,,5,G B")),
              "http://127.0.0.1:8642/investor/quotes/quotes.asp?Symbol=G B%3A A C ");
    EXPECT_EQ(QuoteUrl(server, ShareEntry("ABC,1,2,5")), "");
    EXPECT_EQ(QuoteUrl(server, ShareEntry()), "");
}

// The day's move beside the price: the "Change" row as the gateway writes it.
std::string ChangeRow(const std::string& value) {
    return "<TR><TD NOWRAP>Change</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT>" + value +
           "</FONT></TD></TR>\r\n";
}

TEST(DayMoveTest, TheChangeRowBesideThePrice) {
    // The percentage does not rest on the 1087.46 in this page but on the price passed in, so a
    // case may pass 512.50 with the same page.
    const std::string page = kPage + kMarker + kFiller39 + "1087.46</B></FONT></TD></TR>\r\n";
    // The percentage is taken of the price before the move: 1087.46 plus 4.52 is 1091.98, and 4.52
    // is 0.41% of that. A change equal to the price or above it leaves zero or less to divide by,
    // so there is no move. 1,00.00 is refused because its comma does not part off three digits.
    const struct {
        const char* name;
        std::string page;
        std::string price;
        std::optional<DayMove> move;
    } cases[] = {
        {"falling", page + ChangeRow("-4.52"), "1087.46", DayMove{"-4.52", "-0.41%"}},
        {"rising", page + ChangeRow("+12.50"), "512.50", DayMove{"+12.50", "+2.50%"}},
        {"no sign", page + ChangeRow("12.50"), "512.50", DayMove{"+12.50", "+2.50%"}},
        {"no change", page + ChangeRow("0.00"), "512.50", DayMove{"+0.00", "+0.00%"}},
        {"blanks", page + ChangeRow("  -4.52 "), "1087.46", DayMove{"-4.52", "-0.41%"}},
        {"separators", page + ChangeRow("+1,000.00"), "2,000.00", DayMove{"+1000.00", "+100.00%"}},
        {"absent", page, "1087.46", std::nullopt},
        {"empty", page + ChangeRow(""), "1087.46", std::nullopt},
        {"garbled", page + ChangeRow("n/a"), "1087.46", std::nullopt},
        {"two signs", page + ChangeRow("+-4.52"), "1087.46", std::nullopt},
        {"a bad separator", page + ChangeRow("1,00.00"), "1087.46", std::nullopt},
        {"a point alone", page + ChangeRow("4."), "1087.46", std::nullopt},
        {"the page ends in the row", page + "<TR><TD NOWRAP>Change</TD>\r\n<TD><FONT>-4.5",
         "1087.46", std::nullopt},
        {"the row has no cell of its own",
         page + "<TR><TD NOWRAP>Change</TD></TR>" + std::string(80, ' ') + "<FONT>1</FONT>",
         "1087.46", std::nullopt},
        {"a price that is not a number", page + ChangeRow("-4.52"), "n/a", std::nullopt},
        {"no price before the change", page + ChangeRow("+5.00"), "5.00", std::nullopt},
        {"the change above the price", page + ChangeRow("+6.00"), "5.00", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<DayMove> move = CutDayMove(c.page, c.price);
        // Stops on a mismatch, so past the next line both moves have a value.
        ASSERT_EQ(move.has_value(), c.move.has_value()) << c.name;
        if (!move) continue;
        EXPECT_EQ(move->change, c.move->change) << c.name;
        EXPECT_EQ(move->percent, c.move->percent) << c.name;
    }
}

}  // namespace
}  // namespace quotelark
