// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of the public sources' answers: pure functions of the text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeLiveSource.h"
#include "KeyedJson.h"
#include "LiveJson.h"
#include "LiveSources.h"

namespace quotelark::quoteserver {
namespace {

// Feeds literal answers to the readers of the chart, fallback, search and batch quote services,
// with no network involved. Each reader turns text into a reading that says by a kind or a flag
// whether it is usable and, if not, names the problem, so malformed input is a result and not an
// exception. Closes come out oldest first, dated in days since 1970. The batch tests also cover
// trading hours, which are taken from one known period and applied to another day.
TEST(LivePriceTextTest, FallbackAmountsLoseDollarAndSeparators) {
    struct Case {
        const char* text;
        const char* plain;  // nullptr: no price
    } cases[] = {
        {"$1,217.91", "1217.91"}, {"$102.00", "102.00"}, {"17.5", "17.5"}, {"$0.0412", "0.0412"},
        {"$12 ", "12"},           {"N/A", nullptr},      {"", nullptr},    {"$", nullptr},
        {"$1.2.3", nullptr},      {"-$5.00", nullptr},   {"$.", nullptr},  {"$,100", nullptr},
    };
    // The result is text and not a number, so "$102.00" keeps both its zeros. A separator needs a
    // digit before it, hence "$,100" is no price, and neither is a sign or a second point.
    for (const Case& c : cases) {
        const std::optional<std::string> plain = PlainAmount(c.text);
        if (c.plain == nullptr) {
            EXPECT_FALSE(plain) << c.text;
        } else {
            // The text "(none)" matches no expected amount, so a missing value fails with a
            // readable message instead of reading an empty optional.
            EXPECT_EQ(plain.value_or("(none)"), c.plain) << c.text;
        }
    }
    EXPECT_EQ(DayOfUsDate("12/15/2026"), testing::kFixtureLastDay);
    // Day 0 is a valid date, so callers must test whether there is a value and not whether the day
    // is nonzero.
    EXPECT_EQ(DayOfUsDate("01/01/1970"), 0);
    // The date is checked against the calendar, not just for a day up to 31.
    EXPECT_FALSE(DayOfUsDate("02/30/2026"));
    EXPECT_FALSE(DayOfUsDate("2026-12-15"));
    EXPECT_FALSE(DayOfUsDate("1x/15/2026"));
}

TEST(LiveJsonTest, ChartAnswerGivesPriceCurrencyHintAndDatedCloses) {
    // Four closes on days 20800 to 20803, with an offset of one hour. The null belongs to 20801,
    // so that day is missing below while the later closes keep their own dates.
    const ChartReading reading = ReadChartAnswer(testing::ChartJson(
        "VOD.L", "GBp", "72.46", "2", 3600, 20800, {"70.1", "null", "71.25", "72.46"}));
    ASSERT_EQ(reading.kind, ChartReading::Kind::Quote) << reading.problem;
    EXPECT_EQ(reading.price, 72.46);
    EXPECT_EQ(reading.priceHint, 2);
    // The currency is kept in the case given, since GBp is pence and GBP is pounds.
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
    // No hint was given, and -1 stands for that because 0 would be a valid number of decimals.
    EXPECT_EQ(sydney.priceHint, -1);
    // The offset of 39600 seconds is 11 hours, so an opening before 11:00 local time falls on the
    // previous day in UTC. Without the offset this close would be dated 20799.
    EXPECT_EQ(sydney.closes.front().day, 20800);
}

TEST(LiveJsonTest, ChartAnswersWithoutAPrice) {
    struct Case {
        const char* text;
        // NotFound is an answer about the symbol, NotJson is text that does not parse, and
        // Unusable is JSON without a price in it.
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
    // Only the error code "Not Found" counts as an unknown symbol; "Internal" is merely unusable.
    // A price given as text is rejected here, unlike in the keyed readers. A broken timestamp
    // costs the closes but not the price, so the last row is still a quote.
    for (const Case& c : cases) {
        EXPECT_EQ(ReadChartAnswer(c.text).kind, c.kind) << c.text;
    }
}

TEST(LiveJsonTest, OutlandishNumbersAreLeftOut) {
    // The extremes are the largest unsigned and the smallest signed 64-bit integers: the first
    // does not fit a signed value, and adding the second to a negative time would overflow. Such
    // fields are dropped one by one, and the price of 1 still stands.
    const ChartReading reading = ReadChartAnswer(
        R"({"chart":{"result":[{"meta":{"regularMarketPrice":1,"priceHint":99,)"
        R"("regularMarketTime":18446744073709551615,"gmtoffset":-9223372036854775808},)"
        R"("timestamp":[18446744073709551615,-9223372036854775808,86400,1e3],)"
        R"("indicators":{"quote":[{"close":[1,2,3,4]}]}}]}})");
    ASSERT_EQ(reading.kind, ChartReading::Kind::Quote);
    // A hint of 99 is out of range and treated like one that is absent.
    EXPECT_EQ(reading.priceHint, -1);
    EXPECT_EQ(reading.marketTime, 0);
    EXPECT_EQ(reading.gmtOffset, 0);
    // Of the four times only 86400 is usable: 86400 / 86400 is day 1, and its close is the third
    // in the list. The time 1e3 is passed over because JSON reads it as a floating-point number.
    EXPECT_EQ(reading.closes, (std::vector<DatedClose>{{1, 3}}));
}

TEST(LiveJsonTest, FallbackAnswers) {
    const NasdaqInfoReading info = ReadNasdaqInfo(
        R"({"data":{"primaryData":{"lastSalePrice":"$1,217.91"}},"status":{"rCode":200}})");
    ASSERT_TRUE(info.ok) << info.problem;
    EXPECT_EQ(info.price, "1217.91");
    // A missing data object and a price of "N/A" both make the reading fail, whatever status comes
    // with them.
    EXPECT_FALSE(ReadNasdaqInfo(R"({"data":null,"status":{"rCode":400}})").ok);
    EXPECT_FALSE(ReadNasdaqInfo(R"({"data":{"primaryData":{"lastSalePrice":"N/A"}}})").ok);
    const NasdaqInfoReading page = ReadNasdaqInfo("<html>");
    EXPECT_FALSE(page.ok);
    // The exact wording is checked, here and for the history, so changing the message means
    // changing these tests.
    EXPECT_EQ(page.problem, "the answer is not JSON");

    // Rows come newest first. The one with a bad date and the one without a price are skipped
    // singly, so of five rows three remain: days 20797, 20801 and 20802.
    const NasdaqHistoryReading history = ReadNasdaqHistory(
        R"({"data":{"tradesTable":{"rows":[{"date":"12/15/2026","close":"$102.00"},)"
        R"({"date":"12/14/2026","close":"$1,101.50"},{"date":"bad","close":"$1"},)"
        R"({"date":"12/11/2026","close":"N/A"},{"date":"12/10/2026","close":"$99.25"}]}}})");
    ASSERT_TRUE(history.ok) << history.problem;
    EXPECT_EQ(history.closes,
              (std::vector<DatedClose>{{20797, 99.25}, {20801, 1101.5}, {20802, 102.0}}));
    EXPECT_FALSE(ReadNasdaqHistory(R"({"data":{"tradesTable":null}})").ok);
    const NasdaqHistoryReading historyPage = ReadNasdaqHistory("<html>");
    EXPECT_FALSE(historyPage.ok);
    EXPECT_EQ(historyPage.problem, "the answer is not JSON");
}

TEST(SearchJsonTest, TheAnswerReadsQuotesInOrderWithTheirLongOrShortName) {
    // The second and third texts are the short and the long name. The long one is preferred, and
    // the index, whose long name is empty, falls back to its short one.
    const SearchReading reading = ReadSearchAnswer(testing::SearchAnswerJson({
        {"VOD.L", "VODAFONE GROUP PLC", "Vodafone Group Public Limited Company", "LSE", "London",
         "EQUITY", "Equity"},
        {"^GDAXI", "DAX PERFORMANCE-INDEX", "", "GER", "XETRA", "INDEX", "Index"},
    }));
    ASSERT_EQ(reading.kind, SearchReading::Kind::Quotes) << reading.problem;
    // Must hold before the quotes are indexed below.
    ASSERT_EQ(reading.quotes.size(), 2u);
    EXPECT_EQ(reading.quotes[0].symbol, "VOD.L");
    EXPECT_EQ(reading.quotes[0].name, "Vodafone Group Public Limited Company");
    EXPECT_EQ(reading.quotes[0].exchange, "LSE");
    EXPECT_EQ(reading.quotes[0].quoteType, "EQUITY");
    EXPECT_EQ(reading.quotes[1].name, "DAX PERFORMANCE-INDEX");

    struct Case {
        const char* text;
        SearchReading::Kind kind;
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
    // A search that finds nothing is still a good answer with no quotes. Items without a textual
    // symbol are dropped singly, so one of five is left, but quotes that are not a list make the
    // whole answer unusable.
    for (const Case& c : cases) {
        const SearchReading r = ReadSearchAnswer(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.quotes.size(), c.quotes) << c.text;
    }
}

}  // namespace
}  // namespace quotelark::quoteserver

namespace quotelark::quoteserver {
namespace {

TEST(BatchQuoteJsonTest, TheQuoteAnswerOfManySymbolsInAnyShape) {
    using Kind = BatchQuoteReading::Kind;
    const struct {
        const char* body;
        Kind kind;
        std::vector<std::string> symbols;  // of the items read
        std::string problem;
    } cases[] = {
        {R"({"quoteResponse":{"result":[{"symbol":"AAPL","regularMarketPrice":231.4,)"
         R"("priceHint":2,"currency":"USD","gmtOffSetMilliseconds":-18000000,)"
         R"("regularMarketPreviousClose":230.1,"marketState":"REGULAR"},)"
         R"({"symbol":"VOD.L","regularMarketPrice":72.46}],"error":null}})",
         Kind::Quotes,
         {"AAPL", "VOD.L"},
         ""},
        {R"({"quoteResponse":{"result":[],"error":null}})", Kind::Quotes, {}, ""},
        // Items without a symbol or a price, or a negative one, are left out.
        {R"({"quoteResponse":{"result":[{"regularMarketPrice":1},{"symbol":"A"},)"
         R"({"symbol":"B","regularMarketPrice":-1},{"symbol":7,"regularMarketPrice":1},5]}})",
         Kind::Quotes,
         {},
         ""},
        {R"({"finance":{"result":null,"error":{"code":"Unauthorized"}}})",
         Kind::Unusable,
         {},
         "error Unauthorized"},
        {R"({"quoteResponse":{"result":{}}})", Kind::Unusable, {}, "no quote result in the answer"},
        {"[1]", Kind::Unusable, {}, "no quote result in the answer"},
        {"<html>", Kind::NotJson, {}, "the answer is not JSON"},
        {"", Kind::NotJson, {}, "the answer is not JSON"},
    };
    for (const auto& c : cases) {
        const BatchQuoteReading reading = ReadBatchQuoteAnswer(c.body);
        EXPECT_EQ(reading.kind, c.kind) << c.body;
        // Comparing the list of symbols checks the number of items and their order at once.
        std::vector<std::string> symbols;
        for (const BatchQuoteItem& item : reading.items) symbols.push_back(item.symbol);
        EXPECT_EQ(symbols, c.symbols) << c.body;
        // The problem stays empty when the answer is well formed, even if all its items were
        // dropped.
        EXPECT_EQ(reading.problem, c.problem) << c.body;
    }
    // Reads the first body again for its details; at() throws if the item is missing, which fails
    // the test.
    const BatchQuoteItem aapl = ReadBatchQuoteAnswer(cases[0].body).items.at(0);
    EXPECT_EQ(aapl.price, 231.4);
    EXPECT_EQ(aapl.priceHint, 2);
    // The answer gives milliseconds and the reading holds seconds: -18000000 / 1000 is -18000,
    // five hours behind UTC.
    EXPECT_EQ(aapl.gmtOffset, -18000);
    EXPECT_EQ(aapl.previousClose, 230.1);
    EXPECT_EQ(aapl.marketState, "REGULAR");
}

TEST(BatchQuoteJsonTest, KnownHoursGiveTheDaysPeriodUnlessTheAnswerSaysOtherwise) {
    // 09:30 to 16:00 New York time, from Tuesday 2026-12-15's period.
    const std::int64_t open = 20802LL * 86400 + 14 * 3600 + 1800;
    // The period is in UTC seconds: it opens at 14:30 and closes six and a half hours later, at
    // 21:00. The last member is the offset to local time.
    const TradingPeriod tuesday{open, open + 6 * 3600 + 1800, -18000};
    const DailyHours hours = HoursOf(tuesday);
    // Hours are seconds since local midnight: 14:30 UTC less five hours is 9:30, or 34200, and
    // 21:00 UTC becomes 16:00, or 57600. In this form they can be applied to any day.
    EXPECT_EQ(hours, (DailyHours{9 * 3600 + 1800, 16 * 3600}));
    const std::int64_t day = 86400;
    const struct {
        const char* what;
        std::int64_t now;
        std::string state;
        TradingPeriod period;
    } cases[] = {
        {"open", open + 3600, "REGULAR", tuesday},
        {"the state not given", open + 3600, "", tuesday},
        {"before the open", open - 3600, "PRE", tuesday},
        {"after the close, Wednesday's day",
         open + day + 8 * 3600,
         "POST",
         {open + day, open + day + 6 * 3600 + 1800, -18000}},
        {"Saturday: Friday's",
         open + 4 * day + 3600,
         "CLOSED",
         {open + 3 * day, open + 3 * day + 6 * 3600 + 1800, -18000}},
        {"a holiday: closed in its hours", open + 3600, "CLOSED", {}},
        {"open outside them", open - 3600, "REGULAR", {}},
    };
    for (const auto& c : cases) {
        // On a weekend the period is the last weekday's: four days after Tuesday is Saturday, so
        // Friday's is expected. Before the open it is still the same day's. If the state
        // contradicts the hours, CLOSED within them or REGULAR outside them, the period is empty,
        // because the known hours do not hold for that day. An empty state contradicts nothing.
        EXPECT_EQ(PeriodOfDay(hours, c.now, -18000, c.state), c.period) << c.what;
    }
}

TEST(BatchQuoteJsonTest, TwelveDatasQuotesOfManySymbols) {
    // Symbols are stored in upper case, so "vod" is found as VOD. The error for one symbol stays
    // with that symbol and leaves the other's price intact.
    const TwelveDataQuotesReading two = ReadTwelveDataQuotes(
        R"({"vod":{"close":"72.46"},"NOSUCH":{"code":404,"message":"x","status":"error"}})");
    ASSERT_TRUE(two.bySymbol);
    EXPECT_EQ(two.quotes.at("VOD").quote.price, "72.46");
    EXPECT_EQ(two.quotes.at("NOSUCH").kind, KeyedQuoteReading::Kind::NotFound);
    const struct {
        const char* body;
        KeyedQuoteReading::Kind kind;
    } wholes[] = {
        {R"({"code":429,"message":"credits","status":"error"})", KeyedQuoteReading::Kind::Refused},
        {R"({"close":"72.46"})", KeyedQuoteReading::Kind::NoPrice},  // one quote for several
        {R"([{"close":"72.46"}])", KeyedQuoteReading::Kind::NoPrice},
        {R"({"A":{"close":"1"},"B":5})", KeyedQuoteReading::Kind::NoPrice},
        {"{}", KeyedQuoteReading::Kind::NoPrice},
        {"<html>", KeyedQuoteReading::Kind::NoPrice},
    };
    // If the answer is not an object of quotes by symbol, the verdict for all of them is in whole.
    // A single member that is no object, such as "B":5, is enough for that, and a lone quote is
    // not accepted because it does not say which symbol it belongs to.
    for (const auto& c : wholes) {
        const TwelveDataQuotesReading reading = ReadTwelveDataQuotes(c.body);
        EXPECT_FALSE(reading.bySymbol) << c.body;
        EXPECT_EQ(reading.whole.kind, c.kind) << c.body;
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
