// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed sources against a fake of their services on loopback, in their answers' shapes:
// the price and closes read, each failure as the chooser needs to tell it (refused, not a
// price, unknown), the key where its service wants it and in no log line, the pace kept.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "FakeKeyedSources.h"
#include "HttpsClient.h"
#include "KeyedJson.h"
#include "KeyedSources.h"
#include "LiveSources.h"

namespace quotelark::quoteserver {
namespace {

using testing::FakeKeyedSources;
using Mode = FakeKeyedSources::Mode;

// Drives the three keyed quote sources against a fake of their services and checks three things:
// the returned answer, the calls and queries the fake recorded, and the failure lines gathered in
// logText. Make ties a source to the fixture's client, log and clock, so a source must not outlive
// the fixture. Time stands still unless a test adds to now, which lets the pace and the life of
// kept closes be tested without waiting. A mode has to be set before the lookup it is meant for.
// The plain tests at the end call the JSON readers and symbol functions directly on literal text.
class KeyedSourcesTest : public ::testing::Test {
  protected:
    // The source of this name, with the fake's key (or the one given) and the limits given.
    std::unique_ptr<QuoteSource> Make(const std::string& service, PaceLimits pace = {},
                                      const char* key = nullptr) {
        // Each failure adds one line under the mutex that Log() also takes, so a failure reported
        // from another thread cannot tear the text.
        auto log = [this](const SourceFailure& failure) {
            std::lock_guard<std::mutex> guard(mutex);
            logText += failure.Line() + "\n";
        };
        // The clock reads now at each call, not once when the source is made, so a test can move
        // time under a source that already exists.
        auto clock = [this] { return std::chrono::steady_clock::time_point{} + now; };
        // The key is tested as a pointer: nullptr takes the fake's own key, while "" is passed on
        // as an empty key, which the test without a key relies on.
        if (service == "finnhub") {
            // This source also gets a calendar clock, which stays fixed while now moves. Read as
            // seconds since 1970, 1797368400 is day 20802 at 21:00 UTC, so with the added hour it
            // is 22:00 on the day of the newest close the tests expect.
            return std::make_unique<FinnhubSource>(
                http, KeyedSourceSettings{fake.FinnhubBase(), key ? key : fake.kFinnhubKey, pace},
                log, clock, [] { return 1797368400LL + 3600; });
        }
        if (service == "twelvedata") {
            return std::make_unique<TwelveDataSource>(
                http,
                KeyedSourceSettings{fake.TwelveDataBase(), key ? key : fake.kTwelveDataKey, pace},
                log, clock);
        }
        // Any name but the two above ends up here, so a further service needs its own branch
        // before this line.
        return std::make_unique<AlphaVantageSource>(
            http,
            KeyedSourceSettings{fake.AlphaVantageBase(), key ? key : fake.kAlphaVantageKey, pace},
            log, clock);
    }
    // Returns a copy made under the lock, so the caller can search it without holding the mutex.
    std::string Log() {
        std::lock_guard<std::mutex> guard(mutex);
        return logText;
    }

    // Declared before the client and therefore destroyed after it, so the fake is still there
    // while the client is taken down.
    FakeKeyedSources fake;
    HttpsClient http;
    std::mutex mutex;
    std::string logText;
    // Time since the steady clock's epoch. Tests only add to it, as a steady clock must never run
    // backwards.
    std::chrono::seconds now{1000};
};

TEST_F(KeyedSourcesTest, EachReadsItsPriceAndCloses) {
    struct Case {
        const char* service;
        const char* country;
        const char* code;
        const char* price;
        const char* change;
        const char* currency;
        // Finnhub's last close, 12, differs from its price, 111.11, so a mix-up of the quote and
        // the history would show. An empty currency in a row means the source reports none.
        double lastClose;
    } cases[] = {
        {"finnhub", "US", "AAPL", "111.11", "-0.58", "", 12},
        {"twelvedata", "GB", "VOD", "222.22", "+1.72", "GBp", 222.22},
        {"alphavantage", "GB", "TSCO", "333.33", "+3.23", "", 333.33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        auto source = Make(c.service);
        const SourceAnswer answer = source->Lookup({c.country, c.code}, true);
        ASSERT_EQ(answer.outcome, Outcome::Found) << answer.reason;
        EXPECT_EQ(answer.quote.price, c.price);
        EXPECT_EQ(answer.quote.change, c.change);
        EXPECT_EQ(answer.quote.currency, c.currency);
        // Stops the test here if the count is wrong, because front() and back() on an empty vector
        // are undefined.
        ASSERT_EQ(answer.quote.closes.size(), 3u);
        EXPECT_EQ(answer.quote.closes.front().day, 20798);  // 2026-12-11, oldest first
        EXPECT_EQ(answer.quote.closes.back().day, 20802);
        EXPECT_DOUBLE_EQ(answer.quote.closes.back().close, c.lastClose);
    }
    // Each service's own symbol of the share.
    EXPECT_EQ(fake.Queries("twelvedata:quote").at(0), "mic_code=XLON&symbol=VOD");
    // Only the symbol is looked for, since this service's query also carries the function and the
    // key.
    EXPECT_NE(fake.Queries("alphavantage:GLOBAL_QUOTE").at(0).find("symbol=TSCO.LON"),
              std::string::npos);
    // The log is for failures only, so three good lookups must leave it empty.
    EXPECT_EQ(Log(), "");
}

// Only Twelve Data says outright that a share is unknown. Finnhub's zeros and Alpha Vantage's
// empty object look the same as a missing price, so NOSUCH is Failed for those two and NotFound
// for Twelve Data.
TEST_F(KeyedSourcesTest, AnswersThatAreNoPriceFailAndRefusalsSaySo) {
    struct Case {
        const char* service;
        Mode mode;
        const char* code;
        Outcome outcome;
        // True in the OverLimit rows alone: the service turned the request away, as opposed to
        // sending an answer without a usable price.
        bool refused;
    } cases[] = {
        {"finnhub", Mode::OverLimit, "AAPL", Outcome::Failed, true},       // 429
        {"finnhub", Mode::HtmlPage, "AAPL", Outcome::Failed, false},       // 200, a page
        {"finnhub", Mode::ZeroPrice, "AAPL", Outcome::Failed, false},      // {"c":0,...}
        {"finnhub", Mode::Normal, "NOSUCH", Outcome::Failed, false},       // the same zeros
        {"twelvedata", Mode::OverLimit, "VOD", Outcome::Failed, true},     // code 429 in a 200
        {"twelvedata", Mode::HtmlPage, "VOD", Outcome::Failed, false},     // a page
        {"twelvedata", Mode::ZeroPrice, "VOD", Outcome::Failed, false},    // "close":"0"
        {"twelvedata", Mode::Normal, "NOSUCH", Outcome::NotFound, false},  // code 404
        {"alphavantage", Mode::OverLimit, "TSCO", Outcome::Failed, true},  // {"Information":...}
        {"alphavantage", Mode::HtmlPage, "TSCO", Outcome::Failed, false},
        {"alphavantage", Mode::ZeroPrice, "TSCO", Outcome::Failed, false},
        {"alphavantage", Mode::Normal, "NOSUCH", Outcome::Failed, false},  // {"Global Quote":{}}
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.code + " mode " +
                     std::to_string(static_cast<int>(c.mode)));
        fake.SetMode(c.service, c.mode);
        // A new source for each row, so nothing a source remembers of one failure can reach the
        // next row.
        auto source = Make(c.service);
        // Asked without history, so the outcome depends on the price answer alone.
        const SourceAnswer answer =
            source->Lookup({std::string(c.service) == "finnhub" ? "US" : "GB", c.code}, false);
        EXPECT_EQ(answer.outcome, c.outcome) << answer.reason;
        EXPECT_EQ(answer.refused, c.refused) << answer.reason;
        EXPECT_FALSE(answer.reason.empty());
        fake.SetMode(c.service, Mode::Normal);
    }
}

TEST_F(KeyedSourcesTest, AWrongKeyIsARefusal) {
    for (const char* service : {"finnhub", "twelvedata"}) {
        SCOPED_TRACE(service);
        auto source = Make(service, {}, "not-the-key");
        const SourceAnswer answer = source->Lookup({"US", "AAPL"}, false);
        EXPECT_EQ(answer.outcome, Outcome::Failed);
        EXPECT_TRUE(answer.refused) << answer.reason;
    }
    // Alpha Vantage's answer to a wrong key is its error message, with status 200.
    auto source = Make("alphavantage", {}, "not-the-key");
    // Only the outcome is checked here; refused is left open, because this answer comes as a
    // message and not as a status.
    EXPECT_EQ(source->Lookup({"US", "IBM"}, false).outcome, Outcome::Failed);
}

TEST_F(KeyedSourcesTest, TheKeyGoesWhereItsServiceWantsItAndIntoNoLog) {
    for (const char* service : {"finnhub", "twelvedata", "alphavantage"}) {
        fake.SetMode(service, Mode::OverLimit);  // every answer a failure, so each is logged
        auto source = Make(service);
        // The same source fails twice in different ways, first by a refusal and then by a page
        // that is not JSON, so the log holds lines of both kinds.
        source->Lookup({"GB", "VOD"}, true);
        fake.SetMode(service, Mode::HtmlPage);
        source->Lookup({"GB", "VOD"}, true);
    }
    // Finnhub and Twelve Data take it in a header, never in the address.
    for (const char* kind : {"finnhub:quote", "twelvedata:quote"}) {
        // Without this check the loop below would pass with no query recorded at all.
        ASSERT_FALSE(fake.Queries(kind).empty()) << kind;
        for (const std::string& query : fake.Queries(kind)) {
            EXPECT_EQ(query.find("key"), std::string::npos) << kind << ": " << query;
        }
    }
    // Alpha Vantage only in the query: there it is, so its addresses are logged without it.
    ASSERT_FALSE(fake.Queries("alphavantage:GLOBAL_QUOTE").empty());
    // Shows that the key really was in the address sent, which gives the check for its absence
    // from the log its meaning.
    EXPECT_NE(fake.Queries("alphavantage:GLOBAL_QUOTE")
                  .at(0)
                  .find(std::string("apikey=") + FakeKeyedSources::kAlphaVantageKey),
              std::string::npos);
    const std::string log = Log();
    // The address must be in the log with the key's value replaced. This also proves that the log
    // is not empty, in which case the search for the keys below would prove nothing.
    EXPECT_NE(log.find("alphavantage/query?function=GLOBAL_QUOTE"), std::string::npos) << log;
    EXPECT_NE(log.find("apikey=..."), std::string::npos) << log;
    for (const char* key : {FakeKeyedSources::kFinnhubKey, FakeKeyedSources::kTwelveDataKey,
                            FakeKeyedSources::kAlphaVantageKey}) {
        EXPECT_EQ(log.find(key), std::string::npos) << key << " in\n" << log;
    }
}

TEST_F(KeyedSourcesTest, OverItsPaceASourceAsksNothing) {
    // The first limit is calls per minute, the second calls per day, and 0 means no limit of that
    // kind.
    auto source = Make("twelvedata", PaceLimits{3, 0});
    // A lookup with history is two calls: the second share's does not fit in the minute's three.
    EXPECT_EQ(source->Lookup({"GB", "VOD"}, true).outcome, Outcome::Found);
    // VOD used two of the three calls and this lookup needs two more, so it fails as a whole
    // before its quote is sent; the quote count therefore stays at 1.
    const SourceAnswer over = source->Lookup({"GB", "BARC"}, true);
    EXPECT_EQ(over.outcome, Outcome::Failed);
    // The source's own pace is not a refusal by the service, and the caller must be able to tell
    // the two apart.
    EXPECT_FALSE(over.refused);
    EXPECT_NE(over.reason.find("pace"), std::string::npos) << over.reason;
    EXPECT_EQ(fake.Count("twelvedata:quote"), 1);
    EXPECT_EQ(source->Lookup({"GB", "BARC"}, false).outcome, Outcome::Found);  // one still fits
    // At exactly 60 seconds the earlier three calls no longer count, so a lookup of two calls fits
    // again. The quotes sent are then VOD once and BARC twice, which makes 3.
    now += std::chrono::seconds(60);
    EXPECT_EQ(source->Lookup({"GB", "BARC"}, true).outcome, Outcome::Found);
    EXPECT_EQ(fake.Count("twelvedata:quote"), 3);

    auto daily = Make("alphavantage", PaceLimits{0, 2});
    EXPECT_EQ(daily->Lookup({"US", "IBM"}, false).outcome, Outcome::Found);
    // The same share again still costs a call: prices are asked anew each time, unlike closes.
    EXPECT_EQ(daily->Lookup({"US", "IBM"}, false).outcome, Outcome::Found);
    // After 23 hours both calls still count against the day; the hour added below makes it 24 and
    // frees them. The failed lookup in between sends nothing, so the count ends at 3.
    now += std::chrono::hours(23);
    EXPECT_EQ(daily->Lookup({"US", "IBM"}, false).outcome, Outcome::Failed);
    now += std::chrono::hours(1);
    EXPECT_EQ(daily->Lookup({"US", "IBM"}, false).outcome, Outcome::Found);
    EXPECT_EQ(fake.Count("alphavantage:GLOBAL_QUOTE"), 3);
}

TEST_F(KeyedSourcesTest, KeptClosesSpareTheSecondCallForAnHour) {
    const struct {
        const char* service;
        const char* history;
    } cases[] = {{"finnhub", "finnhub:candle"},
                 {"twelvedata", "twelvedata:time_series"},
                 {"alphavantage", "alphavantage:TIME_SERIES_DAILY"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        // Three calls a minute is the tightest limit that works here: the first lookup takes two
        // and the second one. If the closes were not kept, the second would need a fourth call and
        // fail.
        auto source = Make(c.service, PaceLimits{3, 0});
        const SourceAnswer first = source->Lookup({"US", "IBM"}, true);
        const SourceAnswer second = source->Lookup({"US", "IBM"}, true);  // one call: it fits
        ASSERT_EQ(second.outcome, Outcome::Found) << second.reason;
        EXPECT_EQ(second.quote.closes, first.quote.closes);
        EXPECT_EQ(fake.Count(c.history), 1);
        // Closes exactly kLife old are already stale, so the history is fetched a second time. The
        // step also has to outlast the pace's minute, or the two calls would not fit.
        now += KeptCloses::kLife;
        EXPECT_EQ(source->Lookup({"US", "IBM"}, true).outcome, Outcome::Found);
        EXPECT_EQ(fake.Count(c.history), 2);
    }
}

TEST_F(KeyedSourcesTest, WithoutAKeyOrAMarketNothingIsAsked) {
    for (const char* service : {"finnhub", "twelvedata", "alphavantage"}) {
        auto source = Make(service, {}, "");
        EXPECT_EQ(source->Lookup({"US", "AAPL"}, false).outcome, Outcome::Failed);
    }
    // Neither service has a name for these markets, as the symbol tests below show, so the lookup
    // fails before a request is made.
    EXPECT_EQ(Make("alphavantage")->Lookup({"JP", "7203"}, false).outcome, Outcome::Failed);
    EXPECT_EQ(Make("twelvedata")->Lookup({"XX", "ABC"}, false).outcome, Outcome::Failed);
    // Counts cannot be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(fake.Count("finnhub:quote") + fake.Count("twelvedata:quote") +
                  fake.Count("alphavantage:GLOBAL_QUOTE"),
              0);
}

TEST(KeyedJson, AnswersOfEveryShapeAreReadWithoutThrowing) {
    using Kind = KeyedQuoteReading::Kind;
    const struct {
        // The three quote readers share this signature, which lets one loop run them all.
        KeyedQuoteReading (*read)(std::string_view);
        const char* body;
        Kind kind;
        const char* price;
    } cases[] = {
        {ReadFinnhubQuote, R"({"c":12.5,"d":0.25,"t":1797368400})", Kind::Price, "12.50"},
        {ReadFinnhubQuote, R"({"c":0.5})", Kind::Price, "0.5000"},
        {ReadFinnhubQuote, R"({"c":"12"})", Kind::Price, "12.00"},
        {ReadFinnhubQuote, R"({"c":-1})", Kind::NoPrice, ""},
        {ReadFinnhubQuote, R"({"c":null})", Kind::NoPrice, ""},
        {ReadFinnhubQuote, R"([1,2])", Kind::NoPrice, ""},
        {ReadFinnhubQuote, "", Kind::NoPrice, ""},
        {ReadTwelveDataQuote, R"({"close":"72.46","currency":7})", Kind::Price, "72.46"},
        {ReadTwelveDataQuote, R"({"status":"error","code":"429"})", Kind::Refused, ""},
        {ReadTwelveDataQuote, R"({"status":"error","code":403,"message":"plan"})", Kind::NoPrice,
         ""},
        {ReadTwelveDataQuote, R"({"status":5,"close":"1"})", Kind::Price, "1.00"},
        {ReadTwelveDataQuote, R"({"close":"12abc"})", Kind::NoPrice, ""},
        {ReadAlphaVantageQuote, R"({"Global Quote":{"05. price":"231.4000"}})", Kind::Price,
         "231.40"},
        {ReadAlphaVantageQuote, R"({"Note":"5 calls per minute"})", Kind::Refused, ""},
        {ReadAlphaVantageQuote, R"({"Note":7,"Global Quote":[]})", Kind::NoPrice, ""},
        {ReadAlphaVantageQuote, R"({"Global Quote":"x"})", Kind::NoPrice, ""},
    };
    // A number may come as a JSON number or as text, but the text must be numeric to its end, so
    // "12" is read and "12abc" is not. Prices from 1 up get two decimals and 0.5 gets four. A
    // member of the wrong type, such as "status":5 or "Note":7, is treated as if it were absent.
    for (const auto& c : cases) {
        const KeyedQuoteReading reading = c.read(c.body);
        EXPECT_EQ(reading.kind, c.kind) << c.body;
        EXPECT_EQ(reading.quote.price, c.price) << c.body;
        // The reading must say what went wrong whenever there is no price.
        if (reading.kind != Kind::Price) {
            EXPECT_FALSE(reading.problem.empty()) << c.body;
        }
    }
    // Closes in any order come oldest first, one a day; odd members are passed over.
    EXPECT_EQ(ReadFinnhubCandles(R"({"s":"ok","c":[2,1,"x"],"t":[172800,86400,0]})").closes,
              (std::vector<DatedClose>{{1, 1}, {2, 2}}));
    // The status must be the text "ok"; any other value discards the closes, even where the two
    // lists match.
    EXPECT_TRUE(ReadFinnhubCandles(R"({"s":1,"c":[1],"t":[1]})").closes.empty());
    // Closes and times are paired by position, so lists of different lengths give nothing at all
    // rather than a guessed pairing.
    EXPECT_TRUE(ReadFinnhubCandles(R"({"s":"ok","c":[1,2],"t":[1]})").closes.empty());
    // Newest first in the text, oldest first in the result. The close is taken as text or as a
    // number, and the entries without a date are skipped.
    EXPECT_EQ(ReadTwelveDataSeries(R"({"status":"ok","values":[{"datetime":"1970-01-03",)"
                                   R"("close":"3"},{"datetime":"1970-01-02","close":2},)"
                                   R"({"datetime":5},7]})")
                  .closes,
              (std::vector<DatedClose>{{1, 2}, {2, 3}}));
    // The J delimiter is needed because the text itself contains a parenthesis followed by a
    // quote, after Daily, which would end a plain raw string.
    EXPECT_EQ(ReadAlphaVantageSeries(R"J({"Time Series (Daily)":{"1970-01-02":{"4. close":"2"},)J"
                                     R"J("bad":{"4. close":"9"},"1970-01-03":[]}})J")
                  .closes,
              (std::vector<DatedClose>{{1, 2}}));
    // The service's own message is passed on as the problem.
    EXPECT_EQ(ReadAlphaVantageSeries(R"({"Information":"25 requests per day"})").problem,
              "25 requests per day");
}

TEST(KeyedSymbols, EachServiceNamesTheShareItsOwnWay) {
    // An empty code and no code differ: "" is a known market that needs no exchange named, nullopt
    // a market the service cannot be asked about.
    EXPECT_EQ(TwelveDataMic("US", "AAPL"), "");
    EXPECT_EQ(TwelveDataMic("gb", "VOD"), "XLON");
    // China has two exchanges and the country does not tell which, so the digits of the code
    // decide.
    EXPECT_EQ(TwelveDataMic("CN", "600519"), "XSHG");
    EXPECT_EQ(TwelveDataMic("CN", "000001"), "XSHE");
    EXPECT_EQ(TwelveDataMic("XX", "ABC"), std::nullopt);
    EXPECT_EQ(AlphaVantageSymbol("US", "ibm"), "IBM");
    EXPECT_EQ(AlphaVantageSymbol("DE", "SAP"), "SAP.DEX");
    EXPECT_EQ(AlphaVantageSymbol("CN", "000002"), "000002.SHZ");
    EXPECT_EQ(AlphaVantageSymbol("JP", "7203"), std::nullopt);
    // Every occurrence is replaced, not just the first.
    EXPECT_EQ(WithoutKey("a KEY b KEY", "KEY"), "a ... b ...");
    // The value is cut up to the next ampersand, so the parameters after it stay readable; in the
    // last case it runs to the end of the address.
    EXPECT_EQ(AddressForLog("https://h/query?function=X&apikey=SECRET&symbol=Y"),
              "https://h/query?function=X&apikey=...&symbol=Y");
    EXPECT_EQ(AddressForLog("https://h/q?token=SECRET"), "https://h/q?token=...");
}

}  // namespace
}  // namespace quotelark::quoteserver
