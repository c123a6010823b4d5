// SPDX-License-Identifier: GPL-3.0-or-later
// The cache over the live sources, against their fakes on loopback, with injected clocks: the
// shares asked for every minute whose prices fall due together are asked in one request where
// a source answers several at once, at the same prices as one by one; a share missing from
// such an answer, or an answer that is no quote answer, is asked elsewhere or on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CachingSource.h"
#include "FakeKeyedSources.h"
#include "FakeLiveSource.h"
#include "HttpsClient.h"
#include "KeyedSources.h"
#include "LiveSourceSet.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;
using testing::FakeKeyedSources;
using testing::FakeLiveSource;

// The live sources behind the cache, all on one wall clock that the test moves; the steady
// clocks follow it.
struct Gateway {
    explicit Gateway(const LiveAddresses& addresses, const std::string& settings = "") {
        LiveClocks clocks;
        clocks.steady = [this] { return Steady(); };
        clocks.wall = [this] { return wall.load(); };
        clocks.today = [] { return testing::kFixtureLastDay; };
        sources = std::make_unique<LiveSourceSet>(http, addresses, ParseSourcesSettings(settings),
                                                  nullptr, clocks);
        cache = std::make_unique<CachingSource>(
            sources->Sources(), [this] { return Steady(); }, CacheRules{}, nullptr,
            [this] { return wall.load(); });
    }
    std::chrono::steady_clock::time_point Steady() const {
        return std::chrono::steady_clock::time_point{} + 1000h + std::chrono::seconds(wall.load());
    }
    SourceAnswer Ask(const ShareSymbol& share) { return cache->Lookup(share, false); }
    // Each share asked in turn, a minute after the last round.
    std::vector<SourceAnswer> Round(const std::vector<ShareSymbol>& shares) {
        wall += 60;
        std::vector<SourceAnswer> answers;
        for (const ShareSymbol& share : shares) answers.push_back(Ask(share));
        return answers;
    }
    std::string ServedBy(const std::string& key) const {
        for (const ServedShare& served : sources->ServedShares()) {
            if (served.symbol == key) return served.source;
        }
        return "";
    }

    std::atomic<std::int64_t> wall{testing::kHoursStart};  // the market is open
    HttpsClient http;
    std::unique_ptr<LiveSourceSet> sources;
    std::unique_ptr<CachingSource> cache;
};

LiveAddresses ChartSource(const FakeLiveSource& fake) {
    LiveAddresses addresses;
    addresses.yahoo = fake.Base();
    addresses.cookie = fake.CookieBase();
    addresses.nasdaq = fake.NasdaqBase();
    return addresses;
}

std::vector<ShareSymbol> UsShares(int n) {
    std::vector<ShareSymbol> shares;
    for (int i = 0; i < n; ++i) shares.push_back({"US", "PX" + std::to_string(i)});
    return shares;
}

int ChartCalls(const FakeLiveSource& fake, int n) {
    int calls = 0;
    for (int i = 0; i < n; ++i) calls += fake.Count("chart:PX" + std::to_string(i));
    return calls;
}

TEST(TakenAlongTest, SharesDueTogetherAreOneRequestOfTheChartSource) {
    const struct Case {
        int shares;
        int requests;       // quote answers asked in the round
        std::string first;  // the symbols of the first
    } cases[] = {
        {1, 0, ""},  // alone: its chart answer, as before
        {2, 1, "PX0,PX1"}, {5, 1, "PX0,PX4,PX3,PX2,PX1"},
        {20, 1, ""},       {25, 2, ""},  // twenty at most in one answer
    };
    for (const Case& c : cases) {
        FakeLiveSource fake;
        Gateway gateway(ChartSource(fake));
        const std::vector<ShareSymbol> shares = UsShares(c.shares);
        // Two rounds one by one: the first with the closes, the second shows each share asked
        // every minute.
        gateway.Round(shares);
        gateway.Round(shares);
        ASSERT_EQ(ChartCalls(fake, c.shares), 2 * c.shares) << c.shares;
        ASSERT_EQ(fake.Count("quote"), 0) << c.shares;
        for (const SourceAnswer& answer : gateway.Round(shares)) {
            EXPECT_EQ(answer.quote.price, "100.50") << c.shares;
        }
        EXPECT_EQ(fake.Count("quote"), c.requests) << c.shares;
        EXPECT_EQ(ChartCalls(fake, c.shares), 2 * c.shares + (c.requests == 0 ? 1 : 0)) << c.shares;
        const std::vector<std::string> asked = fake.QuoteRequests();
        if (!c.first.empty()) {
            EXPECT_EQ(asked.at(0), c.first) << c.shares;
        }
        std::size_t symbols = 0;
        for (const std::string& request : asked) {
            symbols +=
                static_cast<std::size_t>(std::count(request.begin(), request.end(), ',')) + 1;
            EXPECT_LE(std::count(request.begin(), request.end(), ','), 19) << request;
        }
        if (c.requests > 0) {
            EXPECT_EQ(symbols, static_cast<std::size_t>(c.shares)) << c.shares;
        }
        // The next round in the same minute: every share from the cache.
        gateway.wall += 30;
        for (const ShareSymbol& share : shares) gateway.Ask(share);
        EXPECT_EQ(fake.Count("quote"), c.requests) << c.shares;
    }
}

TEST(TakenAlongTest, TheQuoteAnswerGivesThePricesTheChartAnswersGave) {
    FakeLiveSource fake;
    Gateway gateway(ChartSource(fake));
    const std::vector<ShareSymbol> shares = {
        {"US", "AAPL"}, {"GB", "VOD"}, {"JP", "7203"}, {"JP", "6758"}, {"US", "BRK.B"}};
    gateway.Round(shares);
    const std::vector<SourceAnswer> oneByOne = gateway.Round(shares);
    const std::vector<SourceAnswer> together = gateway.Round(shares);
    ASSERT_EQ(fake.Count("quote"), 1);
    EXPECT_EQ(fake.QuoteRequests().at(0), "AAPL,BRK-B,6758.T,7203.T,VOD.L");
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const std::string name = shares[i].Key();
        ASSERT_EQ(oneByOne[i].outcome, Outcome::Found) << name;
        ASSERT_EQ(together[i].outcome, Outcome::Found) << name;
        EXPECT_EQ(together[i].quote.price, oneByOne[i].quote.price) << name;
        EXPECT_EQ(together[i].quote.change, oneByOne[i].quote.change) << name;
        EXPECT_EQ(together[i].quote.currency, oneByOne[i].quote.currency) << name;
        EXPECT_EQ(together[i].quote.marketTime, oneByOne[i].quote.marketTime) << name;
        EXPECT_EQ(gateway.ServedBy(name), "yahoo") << name;
    }
    EXPECT_EQ(together[0].quote.price, "231.40");
    // A chart asked now has the closes of the chart answer, from the same source.
    EXPECT_FALSE(gateway.cache->Lookup(shares[1], true).quote.closes.empty());
    EXPECT_EQ(fake.Count("chart:VOD.L"), 2);
}

TEST(TakenAlongTest, AShareMissingFromTheQuoteAnswerIsAskedElsewhereOrOnItsOwn) {
    const struct Case {
        const char* what;
        std::vector<ShareSymbol> shares;  // AAPL is left out of the quote answer
        std::string aaplPrice;
        const char* aaplSource;
        int aaplCharts;  // its chart answers in the round
    } cases[] = {
        // The lookup's own share goes to the next source, within the lookup.
        {"its own", {{"US", "AAPL"}, {"US", "PX1"}, {"US", "PX2"}}, "1217.91", "nasdaq", 0},
        // A share taken along is asked on its own, by its own lookup.
        {"taken along", {{"US", "PX1"}, {"US", "AAPL"}, {"US", "PX2"}}, "231.40", "yahoo", 1},
    };
    for (const Case& c : cases) {
        FakeLiveSource fake;
        Gateway gateway(ChartSource(fake));
        gateway.Round(c.shares);
        gateway.Round(c.shares);
        fake.LeaveOutOfQuotes("AAPL");
        const int charts = fake.Count("chart:AAPL");
        const std::vector<SourceAnswer> answers = gateway.Round(c.shares);
        EXPECT_EQ(fake.Count("quote"), 1) << c.what;
        EXPECT_EQ(fake.Count("chart:PX1") + fake.Count("chart:PX2"), 4) << c.what;
        for (std::size_t i = 0; i < c.shares.size(); ++i) {
            const bool aapl = c.shares[i].code == "AAPL";
            EXPECT_EQ(answers[i].quote.price, aapl ? c.aaplPrice : "100.50") << c.what;
            EXPECT_EQ(gateway.ServedBy(c.shares[i].Key()), aapl ? c.aaplSource : "yahoo") << c.what;
        }
        EXPECT_EQ(fake.Count("chart:AAPL") - charts, c.aaplCharts) << c.what;
        // Missing once, it is asked by its chart answer the next time, which finds it.
        const std::vector<SourceAnswer> next = gateway.Round(c.shares);
        for (std::size_t i = 0; i < c.shares.size(); ++i) {
            EXPECT_EQ(next[i].quote.price, c.shares[i].code == "AAPL" ? "231.40" : "100.50")
                << c.what;
        }
        EXPECT_EQ(gateway.ServedBy("US:AAPL"), "yahoo") << c.what;
        EXPECT_EQ(fake.Count("chart:AAPL") - charts, c.aaplCharts + 1) << c.what;
    }
}

TEST(TakenAlongTest, AQuoteAnswerThatIsNoneSendsTheShareToTheNextSource) {
    const struct Case {
        const char* what;
        std::string answer;  // the fake's quoteAnswer
        bool wantsCrumb;
        std::string price;  // of the lookup's own share
        int requests;       // quote answers asked
        int cookies;
    } cases[] = {
        {"JSON without quotes", "garbled", false, "1217.91", 1, 0},
        {"a page that is not JSON, twice", "html", false, "1217.91", 2, 1},
        {"401 until the cookie and crumb", "", true, "231.40", 2, 1},
    };
    for (const Case& c : cases) {
        FakeLiveSource fake;
        Gateway gateway(ChartSource(fake));
        const std::vector<ShareSymbol> shares = {{"US", "AAPL"}, {"US", "PX1"}};
        gateway.Round(shares);
        gateway.Round(shares);
        fake.quoteAnswer = c.answer;
        fake.quotesWantCrumb = c.wantsCrumb;
        EXPECT_EQ(gateway.Round(shares).at(0).quote.price, c.price) << c.what;
        EXPECT_EQ(fake.Count("quote"), c.requests) << c.what;
        EXPECT_EQ(fake.Count("cookie"), c.cookies) << c.what;
    }
}

TEST(TakenAlongTest, TwelveDataAsksOneExchangesSharesTogetherACreditEach) {
    FakeKeyedSources fake;
    LiveAddresses addresses;
    addresses.yahoo = fake.RefusingChartBase();
    addresses.cookie = fake.RefusingCookieBase();
    addresses.twelveData = fake.TwelveDataBase();
    Gateway gateway(addresses, std::string("[Keys]\ntwelvedata=") +
                                   FakeKeyedSources::kTwelveDataKey +
                                   "\n[Order]\nGB=twelvedata\nUS=twelvedata\n");
    // GONE1 is left out of answers for several symbols; the US share is on another exchange.
    const std::vector<ShareSymbol> shares = {
        {"GB", "VOD"}, {"GB", "BP"}, {"GB", "GONE1"}, {"US", "AAPL"}};
    gateway.Round(shares);  // each with its closes: two credits a share
    gateway.wall += 60;     // a minute for the pace
    gateway.Round(shares);
    const int asked = fake.Count("twelvedata:quote");
    gateway.wall += 60;
    const std::vector<SourceAnswer> answers = gateway.Round(shares);
    for (const SourceAnswer& answer : answers) EXPECT_EQ(answer.quote.price, "222.22");
    const std::vector<std::string> queries = fake.Queries("twelvedata:quote");
    ASSERT_EQ(queries.size(), static_cast<std::size_t>(asked) + 3);
    EXPECT_EQ(queries[asked], "mic_code=XLON&symbol=VOD,GONE1,BP");
    EXPECT_EQ(queries[asked + 1], "mic_code=XLON&symbol=GONE1");  // on its own
    EXPECT_EQ(queries[asked + 2], "symbol=AAPL");
    // A credit a symbol: five in this minute.
    for (const ChoiceSourceState& state : gateway.sources->ChoiceStates()) {
        if (state.name == "twelvedata") {
            EXPECT_EQ(state.callsLastMinute, 5);
        }
    }
}

TEST(TakenAlongTest, TwelveDataTakesAlongOnlyAsManyAsItsPaceHasRoomFor) {
    FakeKeyedSources fake;
    HttpsClient http;
    TwelveDataSource source(
        http, {fake.TwelveDataBase(), FakeKeyedSources::kTwelveDataKey, PaceLimits{4, 0}}, nullptr,
        [] { return std::chrono::steady_clock::time_point{}; });
    const std::vector<ShareSymbol> others = {
        {"GB", "B"}, {"GB", "C"}, {"US", "X"}, {"GB", "D"}, {"GB", "E"}};
    const AlongAnswer first = source.LookupAlongWithin({"GB", "A"}, false, others, kNoDeadline);
    EXPECT_EQ(first.own.quote.price, "222.22");
    std::vector<std::size_t> places;
    for (const auto& [place, answer] : first.others) {
        places.push_back(place);
        EXPECT_EQ(answer.quote.price, "222.22");
    }
    EXPECT_EQ(places, (std::vector<std::size_t>{0, 1, 3}));
    EXPECT_EQ(fake.Queries("twelvedata:quote").at(0), "mic_code=XLON&symbol=A,B,C,D");
    const AlongAnswer full = source.LookupAlongWithin({"GB", "E"}, false, {}, kNoDeadline);
    EXPECT_EQ(full.own.outcome, Outcome::Failed);
    EXPECT_EQ(full.own.reason, "not asked: over its pace of 4 a minute");
    EXPECT_EQ(fake.Count("twelvedata:quote"), 1);
}

}  // namespace
}  // namespace quotelark::quoteserver
