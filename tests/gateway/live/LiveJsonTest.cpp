// The readers of the public sources' answers: pure functions of the text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FakeLiveSource.h"
#include "LiveJson.h"
#include "LiveSources.h"

namespace quotelark::quoteserver {
namespace {

// PlainAmount gives text back, not a number, so the digits stay as the source wrote them. The
// refused cases mark its limits: one dot at most, at least one digit, no minus sign and no comma
// in front.
TEST(LivePriceTextTest, FallbackAmountsLoseDollarAndSeparators) {
    struct Case {
        const char* text;
        const char* plain;  // nullptr: no price
    } cases[] = {
        {"$1,217.91", "1217.91"}, {"$102.00", "102.00"}, {"17.5", "17.5"}, {"$0.0412", "0.0412"},
        {"$12 ", "12"},           {"N/A", nullptr},      {"", nullptr},    {"$", nullptr},
        {"$1.2.3", nullptr},      {"-$5.00", nullptr},   {"$.", nullptr},  {"$,100", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> plain = PlainAmount(c.text);
        // The null case is told apart first, because comparing a std::string with a null char
        // pointer is undefined.
        if (c.plain == nullptr) {
            EXPECT_FALSE(plain) << c.text;
        } else {
            EXPECT_EQ(plain.value_or("(none)"), c.plain) << c.text;
        }
    }
    // Days are counted from 1970-01-01, so 12/15/2026 is day 20802, the same day that the history
    // test below expects.
    EXPECT_EQ(DayOfUsDate("12/15/2026"), testing::kFixtureLastDay);
    // Day 0 is a real date. A caller has to test whether the optional holds a value, not whether
    // the day is nonzero.
    EXPECT_EQ(DayOfUsDate("01/01/1970"), 0);
    // The shape is right here, but February has no 30th: the date is checked against the calendar,
    // not just for digits.
    EXPECT_FALSE(DayOfUsDate("02/30/2026"));
    EXPECT_FALSE(DayOfUsDate("2026-12-15"));
    EXPECT_FALSE(DayOfUsDate("1x/15/2026"));
}

TEST(LiveJsonTest, ChartAnswerGivesPriceCurrencyHintAndDatedCloses) {
    // The fixture's closes fall on consecutive days from 20800 on. The null is the close of day
    // 20801, so the next one must land on 20802 and not slide down to fill the gap.
    const ChartReading reading = ReadChartAnswer(testing::ChartJson(
        "VOD.L", "GBp", "72.46", "2", 3600, 20800, {"70.1", "null", "71.25", "72.46"}));
    ASSERT_EQ(reading.kind, ChartReading::Kind::Quote) << reading.problem;
    EXPECT_EQ(reading.price, 72.46);
    EXPECT_EQ(reading.priceHint, 2);
    EXPECT_EQ(reading.currency, "GBp");
    EXPECT_EQ(reading.symbol, "VOD.L");
    EXPECT_GT(reading.marketTime, 0);
    // The null close is left out; each close keeps the exchange's date of its day.
    EXPECT_EQ(reading.closes,
              (std::vector<DatedClose>{{20800, 70.1}, {20802, 71.25}, {20803, 72.46}}));

    // A market east of Greenwich opens on a day whose UTC date is the day before.
    const ChartReading sydney =
        ReadChartAnswer(testing::ChartJson("BHP.AX", "AUD", "40", "", 39600, 20800, {"39", "40"}));
    ASSERT_EQ(sydney.kind, ChartReading::Kind::Quote);
    // A missing hint reads as -1, because 0 is a hint of its own: a price without decimals.
    EXPECT_EQ(sydney.priceHint, -1);
    // 39600 seconds are eleven hours, so an opening at 10:00 in Sydney on day 20800 is 23:00 UTC
    // on day 20799. The offset has to be added before the time is cut down to a day.
    EXPECT_EQ(sydney.closes.front().day, 20800);
}

// The kinds must stay apart because the live gateway acts on them: a body that is not JSON is met
// like a refusal, with cookie and crumb, while a symbol not found gets no fallback. A price in
// quotes is no price, but a broken timestamp list does not cost the answer its price.
TEST(LiveJsonTest, ChartAnswersWithoutAPrice) {
    struct Case {
        const char* text;
        ChartReading::Kind kind;
    } cases[] = {
        {testing::kNotFoundJson, ChartReading::Kind::NotFound},
        {R"({"chart":{"result":[],"error":{"code":"Not Found","description":"gone"}}})",
         ChartReading::Kind::NotFound},
        {"<html>Will be right back</html>", ChartReading::Kind::NotJson},
        {"Too Many Requests", ChartReading::Kind::NotJson},
        {"", ChartReading::Kind::NotJson},
        {R"({"chart":{"result":null,"error":{"code":"Internal"}}})", ChartReading::Kind::Unusable},
        {R"({"chart":{"result":[{"meta":{"currency":"USD"}}]}})", ChartReading::Kind::Unusable},
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":"12.5"}}]}})",
         ChartReading::Kind::Unusable},
        {R"([1,2,3])", ChartReading::Kind::Unusable},
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":12.5},"timestamp":"x"}]}})",
         ChartReading::Kind::Quote},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadChartAnswer(c.text).kind, c.kind) << c.text;
    }
}

TEST(LiveJsonTest, OutlandishNumbersAreLeftOut) {
    // The numbers are picked to overflow: 18446744073709551615 is the largest unsigned 64-bit
    // value and does not fit a signed one, and -9223372036854775808 is the smallest signed one.
    // Each is treated as absent, and the answer as a whole still counts as a quote.
    const ChartReading reading = ReadChartAnswer(
        R"({"chart":{"result":[{"meta":{"regularMarketPrice":1,"priceHint":99,)"
        R"("regularMarketTime":18446744073709551615,"gmtoffset":-9223372036854775808},)"
        R"("timestamp":[18446744073709551615,-9223372036854775808,86400,1e3],)"
        R"("indicators":{"quote":[{"close":[1,2,3,4]}]}}]}})");
    ASSERT_EQ(reading.kind, ChartReading::Kind::Quote);
    EXPECT_EQ(reading.priceHint, -1);
    EXPECT_EQ(reading.marketTime, 0);
    EXPECT_EQ(reading.gmtOffset, 0);
    // Only the third timestamp survives: 86400 seconds make day 1, and it keeps the third close,
    // 3, since times and closes are paired by position. 1e3 is written as a floating-point number
    // and goes too, though 1000 seconds would be day 0.
    EXPECT_EQ(reading.closes, (std::vector<DatedClose>{{1, 3}}));
}

TEST(LiveJsonTest, FallbackAnswers) {
    const NasdaqInfoReading info = ReadNasdaqInfo(
        R"({"data":{"primaryData":{"lastSalePrice":"$1,217.91"}},"status":{"rCode":200}})");
    ASSERT_TRUE(info.ok) << info.problem;
    EXPECT_EQ(info.price, "1217.91");
    // A null where an object is expected has to end in a failed reading, not in an exception from
    // reaching into it.
    EXPECT_FALSE(ReadNasdaqInfo(R"({"data":null,"status":{"rCode":400}})").ok);
    EXPECT_FALSE(ReadNasdaqInfo(R"({"data":{"primaryData":{"lastSalePrice":"N/A"}}})").ok);
    EXPECT_FALSE(ReadNasdaqInfo("<html>").ok);

    // The rows come newest first. A row with an unreadable date or amount is dropped alone, and
    // the others still count.
    const NasdaqHistoryReading history = ReadNasdaqHistory(
        R"({"data":{"tradesTable":{"rows":[{"date":"12/15/2026","close":"$102.00"},)"
        R"({"date":"12/14/2026","close":"$1,101.50"},{"date":"bad","close":"$1"},)"
        R"({"date":"12/11/2026","close":"N/A"},{"date":"12/10/2026","close":"$99.25"}]}}})");
    ASSERT_TRUE(history.ok) << history.problem;
    // The closes are turned round to run oldest first, like those of a chart answer: 12/10 is day
    // 20797, 12/14 is 20801 and 12/15 is 20802.
    EXPECT_EQ(history.closes,
              (std::vector<DatedClose>{{20797, 99.25}, {20801, 1101.5}, {20802, 102.0}}));
    EXPECT_FALSE(ReadNasdaqHistory(R"({"data":{"tradesTable":null}})").ok);
}

TEST(SearchJsonTest, TheAnswerReadsQuotesInOrderWithTheirLongOrShortName) {
    // The first entry has both names, and the long one wins. The second has an empty long name,
    // which counts as none, so the short one is taken.
    const SearchReading reading = ReadSearchAnswer(testing::SearchAnswerJson({
        {"VOD.L", "VODAFONE GROUP PLC", "Vodafone Group Public Limited Company", "LSE", "London",
         "EQUITY", "Equity"},
        {"^GDAXI", "DAX PERFORMANCE-INDEX", "", "GER", "XETRA", "INDEX", "Index"},
    }));
    ASSERT_EQ(reading.kind, SearchReading::Kind::Quotes) << reading.problem;
    // This has to stop the test when it fails, because the lines below index the vector without a
    // check.
    ASSERT_EQ(reading.quotes.size(), 2u);
    EXPECT_EQ(reading.quotes[0].symbol, "VOD.L");
    EXPECT_EQ(reading.quotes[0].name, "Vodafone Group Public Limited Company");
    EXPECT_EQ(reading.quotes[0].exchange, "LSE");
    EXPECT_EQ(reading.quotes[0].quoteType, "EQUITY");
    EXPECT_EQ(reading.quotes[1].name, "DAX PERFORMANCE-INDEX");

    struct Case {
        const char* text;
        SearchReading::Kind kind;
        // How many entries are kept. Of the five in the second case only the one whose symbol is a
        // string stays, and it needs no name.
        std::size_t quotes;
    } cases[] = {
        {R"({"count":0,"quotes":[],"news":[]})", SearchReading::Kind::Quotes, 0},
        {R"({"quotes":[{"symbol":"A"},{"symbol":7},{"shortname":"x"},5,null]})",
         SearchReading::Kind::Quotes, 1},
        {R"({"quotes":{"symbol":"A"}})", SearchReading::Kind::Unusable, 0},
        {R"({"finance":{"error":{"code":"Bad Request"}}})", SearchReading::Kind::Unusable, 0},
        {"[]", SearchReading::Kind::Unusable, 0},
        {"Too Many Requests", SearchReading::Kind::NotJson, 0},
        {"", SearchReading::Kind::NotJson, 0},
    };
    // An empty list is still a good answer, meaning no match, and must not be confused with an
    // unusable one. The failed kinds have to leave the quotes empty as well.
    for (const Case& c : cases) {
        const SearchReading r = ReadSearchAnswer(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.quotes.size(), c.quotes) << c.text;
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
