// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway's live mode against a fake of the public sources on loopback: its pages, charts,
// cache and failure rules, through the routes.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "CachingSource.h"
#include "ChartGif.h"
#include "FakeLiveAddresses.h"
#include "FakeLiveSource.h"
#include "HttpsClient.h"
#include "LiveJson.h"
#include "LiveSourceSet.h"
#include "QuoteServer.h"
#include "ServedRoutes.h"
#include "charts/ChartDownload.h"
#include "quotes/QuotePage.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;
using testing::FakeLiveSource;
using testing::ServedRoutes;

// ---- the gateway: a cache over the live sources, served on loopback

class LiveGatewayTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(HttpsSettings{}); }
    void TearDown() override { Stop(); }

    void Start(HttpsSettings settings, CacheRules rules = {}) {
        Stop();
        http = std::make_unique<HttpsClient>(settings);
        auto log = [this](const SourceFailure& failure) {
            std::lock_guard<std::mutex> guard(logMutex);
            logLines.push_back(failure.Line());
        };
        // The sources as the program has them without keys: the chart source, and for US shares
        // the fallback after it; those wanting a key are never asked. Their clock is the test's
        // too, but only the cache's readings are counted.
        LiveClocks clocks;
        clocks.steady = [this] { return At(); };
        clocks.today = [] { return testing::kFixtureLastDay; };
        sources = std::make_unique<LiveSourceSet>(*http, testing::LiveAddressesOf(fake),
                                                  SourcesSettings{}, log, clocks);
        cache = std::make_unique<CachingSource>(
            sources->Sources(), [this] { return Now(); }, rules, log);
        served = std::make_unique<ServedRoutes>();
        ServerOptions options;
        options.reservedCodes = false;
        InstallRoutes(served->Server(), *cache, options);
        port = served->Start();
        ASSERT_GT(port, 0);
    }
    void Stop() { served.reset(); }

    // The test's clock, as the cache reads it (each reading counted) and as the sources do.
    std::chrono::steady_clock::time_point Now() {
        ++clockReads;
        return At();
    }
    std::chrono::steady_clock::time_point At() const {
        return std::chrono::steady_clock::time_point{} + 1000h +
               std::chrono::seconds(seconds.load());
    }

    httplib::Result Get(const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        return client.Get(path);
    }
    // The page's price as the program cuts it, or what kept it from being cut.
    std::string Price(const std::string& country, const std::string& code) {
        auto result = Get("/investor/quotes/quotes.asp?Symbol=" + country + "%3A" + code);
        if (!result) return "(no answer)";
        std::string price;
        switch (CutPrice(result->body, price)) {
            case PriceCut::Found:
                return price;
            case PriceCut::PageMarkerMissing:
                return "(Not Found)";
            case PriceCut::PriceMarkerMissing:
                return "(Cannot find share value)";
            case PriceCut::PriceEndMissing:
                return "(no price end)";
        }
        return "";
    }
    int ChartStatus(const std::string& symbol, int period) {
        auto result = Get("/scripts/chrtsrv.dll?Symbol=" + symbol + ChartPeriodSuffix(period));
        if (!result) return 0;
        if (result->status == 200 && result->body.compare(0, 6, "GIF89a") != 0) return -1;
        return result->status;
    }
    std::string Log() {
        std::lock_guard<std::mutex> guard(logMutex);
        std::string all;
        for (const std::string& line : logLines) all += line + "\n";
        return all;
    }

    FakeLiveSource fake;
    std::atomic<long> seconds{0};
    std::atomic<int> clockReads{0};
    std::mutex logMutex;
    std::vector<std::string> logLines;
    std::unique_ptr<HttpsClient> http;
    std::unique_ptr<LiveSourceSet> sources;
    std::unique_ptr<CachingSource> cache;
    std::unique_ptr<ServedRoutes> served;
    int port = 0;
};

TEST_F(LiveGatewayTest, PagesCarryThePriceInTheExchangesUnit) {
    struct Case {
        const char* country;
        const char* code;
        const char* price;
    } cases[] = {
        {"US", "AAPL", "231.40"},   // USD
        {"GB", "VOD", "72.46"},     // GBp: pence, as London quotes
        {"JP", "7203", "2875.5"},   // priceHint 1
        {"JP", "6758", "3120"},     // priceHint 0
        {"US", "BRK.B", "502.10"},  // no priceHint; the dot becomes a dash
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Price(c.country, c.code), c.price) << c.country << ":" << c.code;
    }
    auto page = Get("/investor/quotes/quotes.asp?Symbol=GB%3AVOD");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("GBp"), std::string::npos);
    EXPECT_EQ(page->get_header_value(kSourceHeader), "Yahoo Finance");
    EXPECT_EQ(fake.LastChartQuery("VOD.L"), "/v8/finance/chart/VOD.L?range=1y&interval=1d");
    EXPECT_EQ(fake.Count("cookie"), 0);
}

TEST_F(LiveGatewayTest, UnknownSharesGetTheNotFoundPageAtOnce) {
    EXPECT_EQ(Price("US", "NOSUCH"), "(Not Found)");
    EXPECT_EQ(fake.Count("chart:NOSUCH"), 1);
    EXPECT_EQ(fake.Count("info:NOSUCH"), 0);  // not found is no failure: no fallback
    EXPECT_EQ(Price("XX", "AAPL"), "(Not Found)");
    EXPECT_EQ(Price("US", "A%20B"), "(Not Found)");
    EXPECT_EQ(fake.Count("chart:AAPL"), 0);
    EXPECT_EQ(ChartStatus("US%3ANOSUCH", 3), 404);
}

TEST_F(LiveGatewayTest, ChartsOfEveryPeriodAreGifs) {
    for (int period = 1; period <= 3; ++period) {
        EXPECT_EQ(ChartStatus("US%3AAAPL", period), 200) << period;
    }
    EXPECT_EQ(fake.Count("chart:AAPL"), 1);  // one answer serves the page and all charts
}

TEST_F(LiveGatewayTest, RefusalIsMetWithCookieAndCrumbOnce) {
    EXPECT_EQ(Price("GB", "GUARD"), "55.50");
    EXPECT_EQ(fake.Count("chart:GUARD.L"), 2);
    EXPECT_EQ(fake.Count("cookie"), 1);
    EXPECT_EQ(fake.Count("crumb"), 1);
    EXPECT_EQ(fake.LastChartQuery("GUARD.L"),
              "/v8/finance/chart/GUARD.L?range=1y&interval=1d&crumb=Fk%2Fcrumb.1");
    EXPECT_NE(Log().find("GB:GUARD " + fake.Base() +
                         "/v8/finance/chart/GUARD.L?range=1y&interval=1d status 429: refused"),
              std::string::npos)
        << Log();

    // The crumb is kept: the next share asks with it at once.
    EXPECT_EQ(Price("US", "GUARD"), "55.50");
    EXPECT_EQ(fake.Count("chart:GUARD"), 1);
    EXPECT_EQ(fake.Count("crumb"), 1);
    // After an hour it is dropped; a refusal brings a new one.
    seconds += 3700;
    EXPECT_EQ(Price("GB", "VOD"), "72.46");
    EXPECT_EQ(fake.LastChartQuery("VOD.L"), "/v8/finance/chart/VOD.L?range=1y&interval=1d");
}

TEST_F(LiveGatewayTest, ARefusedCrumbIsNoCrumb) {
    fake.crumbRefused = true;
    EXPECT_EQ(Price("GB", "GUARD"), "(Cannot find share value)");
    EXPECT_EQ(fake.Count("chart:GUARD.L"), 1);  // no second try without a crumb
    EXPECT_EQ(fake.Count("crumb"), 1);
    // A US share goes to the fallback then: the chart source rests after refusing us.
    EXPECT_EQ(Price("US", "GUARD"), "1217.91");
    EXPECT_EQ(fake.Count("chart:GUARD"), 0);
    // Asked meanwhile by the share search, which asks it directly, it asks for no new crumb so
    // soon after a refusal.
    EXPECT_EQ(sources->Yahoo().SearchWithin("guard", kNoDeadline).kind, SearchAnswer::Kind::Failed);
    EXPECT_EQ(fake.Count("search:guard"), 1);
    EXPECT_EQ(fake.Count("crumb"), 1);
    // A minute on, both the rest and that pause are over.
    seconds += 60;
    EXPECT_EQ(Price("US", "GUARD"), "1217.91");
    EXPECT_EQ(fake.Count("chart:GUARD"), 1);
    EXPECT_EQ(fake.Count("crumb"), 2);
}

TEST_F(LiveGatewayTest, ABodyThatIsNotJsonIsARefusal) {
    EXPECT_EQ(Price("GB", "HTML"), "(Cannot find share value)");
    EXPECT_EQ(fake.Count("chart:HTML.L"), 2);
    EXPECT_EQ(fake.Count("crumb"), 1);
    EXPECT_EQ(Price("US", "HTML"), "1217.91");
    EXPECT_EQ(fake.Count("info:HTML"), 1);
}

TEST_F(LiveGatewayTest, FallbackGivesPriceAndHistoryForUsShares) {
    EXPECT_EQ(Price("US", "FAIL"), "1217.91");
    EXPECT_EQ(ChartStatus("US%3AFAIL", 1), 200);
    EXPECT_EQ(fake.Count("chart:FAIL"), 1);  // status 500 is no refusal: no cookie and crumb
    EXPECT_EQ(fake.Count("cookie"), 0);
    EXPECT_EQ(fake.Count("info:FAIL"), 1);
    EXPECT_EQ(fake.Count("history:FAIL"), 1);
    EXPECT_EQ(fake.LastHistoryQuery(), "2025-12-15..2026-12-15");
    auto page = Get("/investor/quotes/quotes.asp?Symbol=US%3AFAIL");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value(kSourceHeader), "Nasdaq");
    // Elsewhere there is no fallback.
    EXPECT_EQ(Price("GB", "FAIL"), "(Cannot find share value)");
    EXPECT_EQ(fake.Count("info:FAIL"), 1);
}

TEST_F(LiveGatewayTest, AnswersAreKeptAMinute) {
    EXPECT_EQ(Price("US", "AAPL"), "231.40");
    seconds += 59;
    EXPECT_EQ(Price("US", "AAPL"), "231.40");
    EXPECT_EQ(ChartStatus("US%3AAAPL", 3), 200);
    EXPECT_EQ(fake.Count("chart:AAPL"), 1);
    seconds += 1;
    EXPECT_EQ(Price("US", "AAPL"), "231.40");
    EXPECT_EQ(fake.Count("chart:AAPL"), 2);
    EXPECT_EQ(Price("US", "NOSUCH"), "(Not Found)");
    EXPECT_EQ(Price("US", "NOSUCH"), "(Not Found)");
    EXPECT_EQ(fake.Count("chart:NOSUCH"), 1);
}

TEST_F(LiveGatewayTest, RequestsThatComeTogetherShareOneCall) {
    constexpr int kCallers = 6;
    std::vector<std::string> prices(kCallers);
    std::vector<std::thread> callers;
    const int readsBefore = clockReads;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            const SourceAnswer answer = cache->Lookup({"GB", "SLOW1"}, false);
            prices[i] = answer.quote.price;
        });
    }
    // The held answer goes once every caller has come in (each reads the clock on arrival); the
    // bound of a minute is only a safety net.
    for (int i = 0; i < 12000 && clockReads - readsBefore < kCallers; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    fake.Release();
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(fake.Count("chart:SLOW1.L"), 1);
    for (const std::string& price : prices) EXPECT_EQ(price, "10.00");
}

TEST_F(LiveGatewayTest, AtMostFourUpstreamCallsAtOnce) {
    std::vector<std::thread> callers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&, i] {
            if (cache->Lookup({"GB", "SLOW" + std::to_string(i)}, false).outcome ==
                Outcome::Found) {
                ++answered;
            }
        });
    }
    for (int i = 0; i < 12000 && fake.MostChartsAtOnce() < 4; ++i) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);  // time for a fifth call, were one let through
    EXPECT_EQ(fake.MostChartsAtOnce(), 4);
    fake.Release();
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(answered, 8);
    EXPECT_LE(fake.MostChartsAtOnce(), 4);
}

TEST_F(LiveGatewayTest, TheLastGoodPriceStandsInForFifteenMinutes) {
    EXPECT_EQ(Price("GB", "FLAKY"), "150.25");
    fake.Fail("FLAKY.L");
    seconds += 60;  // the answer has gone stale; the source now fails
    EXPECT_EQ(Price("GB", "FLAKY"), "150.25");
    EXPECT_EQ(fake.Count("chart:FLAKY.L"), 2);
    seconds += 59;  // no new call within a minute of a failure
    EXPECT_EQ(Price("GB", "FLAKY"), "150.25");
    EXPECT_EQ(fake.Count("chart:FLAKY.L"), 2);
    seconds = 15 * 60;  // the good price is 15 minutes old: still served
    EXPECT_EQ(Price("GB", "FLAKY"), "150.25");
    EXPECT_EQ(ChartStatus("GB%3AFLAKY", 2), 200);
    EXPECT_EQ(fake.Count("chart:FLAKY.L"), 3);
    seconds += 1;  // and no longer
    EXPECT_EQ(Price("GB", "FLAKY"), "(Cannot find share value)");
    EXPECT_EQ(ChartStatus("GB%3AFLAKY", 2), 404);
    EXPECT_EQ(fake.Count("chart:FLAKY.L"), 3);
    EXPECT_NE(Log().find("GB:FLAKY "), std::string::npos);
    EXPECT_NE(Log().find(" status 500: "), std::string::npos) << Log();
}

TEST_F(LiveGatewayTest, OversizedBodiesAreRefused) {
    for (const char* code : {"BIG", "BIGCHUNKED"}) {
        EXPECT_EQ(Price("GB", code), "(Cannot find share value)") << code;
        EXPECT_NE(Log().find(std::string("GB:") + code + " "), std::string::npos) << Log();
    }
    EXPECT_NE(Log().find("body over 4 MiB refused"), std::string::npos) << Log();
    EXPECT_EQ(Price("GB", "VOD"), "72.46");  // and the server goes on
}

TEST_F(LiveGatewayTest, ASourceThatHangsIsCutOff) {
    EXPECT_EQ(HttpsSettings{}.timeLimit, 10s);
    HttpsSettings quick;
    quick.timeLimit = 1s;
    Start(quick);
    EXPECT_EQ(Price("GB", "HANG"), "(Cannot find share value)");
    EXPECT_NE(Log().find("GB:HANG " + fake.Base() +
                         "/v8/finance/chart/HANG.L?range=1y&interval=1d status none: no answer "
                         "within 1 s"),
              std::string::npos)
        << Log();
    fake.Release();
    EXPECT_EQ(Price("GB", "VOD"), "72.46");
}

TEST_F(LiveGatewayTest, ALookupIsAnsweredWithinItsTimeBudget) {
    EXPECT_EQ(CacheRules{}.lookupBudget, 25s);
    // The real limits scaled down: a request may take far longer than the whole lookup may.
    HttpsSettings settings;
    settings.timeLimit = 20s;
    CacheRules rules;
    rules.lookupBudget = 1s;
    Start(settings, rules);
    // What was cut off, and why, is read from the counts and the log; the time is only a safety
    // net: an answer before a request's own limit was not left to that limit, however loaded
    // the machine.
    const auto withinBudget = settings.timeLimit;
    auto timedPrice = [&](const char* country, const char* code, std::string& price) {
        const auto start = std::chrono::steady_clock::now();
        price = Price(country, code);
        return std::chrono::steady_clock::now() - start;
    };
    std::string price;
    ASSERT_EQ(Price("US", "AAPL"), "231.40");

    struct Case {
        const char* code;
        std::chrono::milliseconds hold;  // how long every address takes to answer
    } cases[] = {
        // The chart (no JSON: a refusal), the cookie, and the crumb is cut off: the three take
        // longer than the budget however fast the machine. Without a budget the second try and
        // the fallback's info and history would follow, six steps in all.
        {"HTML", 400ms},
        // Every step hangs, until the end of the test: the chart is cut off at the end of the
        // budget, not at its own limit. Without a budget the fallback's info would follow.
        {"GUARD", 24h},
    };
    for (const Case& c : cases) {
        fake.HoldEveryAnswer(c.hold);
        const auto took = timedPrice("US", c.code, price);
        EXPECT_EQ(price, "(Cannot find share value)") << c.code;
        EXPECT_LT(took, withinBudget) << c.code;
        EXPECT_EQ(fake.Count(std::string("chart:") + c.code), 1) << c.code;
        EXPECT_EQ(fake.Count(std::string("info:") + c.code), 0) << c.code;  // no step after it
        EXPECT_EQ(fake.Count(std::string("history:") + c.code), 0) << c.code;
    }
    // The chart of the hanging source was cut off at what was left of the budget.
    const std::string log = Log();
    const std::size_t line = log.find("US:GUARD " + fake.Base() +
                                      "/v8/finance/chart/GUARD?range=1y&interval=1d status none: "
                                      "no answer within ");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.substr(line, log.find('\n', line) - line)
                  .find(", what was left of the lookup's time budget"),
              std::string::npos)
        << log;

    // A good price under 15 minutes old stands in, within the budget too.
    seconds += 60;
    EXPECT_LT(timedPrice("US", "AAPL", price), withinBudget);
    EXPECT_EQ(price, "231.40");
    EXPECT_EQ(fake.Count("chart:AAPL"), 2);
}

TEST_F(LiveGatewayTest, NoStepFollowsOneTheDeadlineEnded) {
    // The steps of a US share whose chart is no JSON, when every one may be asked: the chart,
    // the cookie, the crumb, the second try, the fallback's info and history.
    const std::vector<std::string> steps = {"chart:HTML", "cookie",    "crumb",
                                            "chart:HTML", "info:HTML", "history:HTML"};
    // The HTTPS client reads the deadline as near on one request only, as a transfer that libcurl
    // ends at the deadline while the steady clock, read after it, still finds time left. Here that
    // time left is an hour, so only what the request's answer says can stop the next step.
    int lateRead = 0;                       // the request that finds the deadline near; 0: none
    std::chrono::milliseconds leftThen{0};  // what it finds left
    int reads = 0;                          // one lookup on this thread, one reading a request
    Deadline deadline{};
    HttpsSettings settings;
    settings.clock = [&] {
        const auto now = std::chrono::steady_clock::now();
        return ++reads == lateRead ? deadline - leftThen : now;
    };
    const struct Case {
        int step;   // of steps above, from 1
        bool sent;  // cut off at the deadline, or not asked as it had come
    } cases[] = {{1, true},  {2, true},  {3, true},  {4, true},
                 {1, false}, {2, false}, {3, false}, {4, false}};
    for (const Case& c : cases) {
        Start(settings);
        // The steps before the one the deadline ends are asked, that one when it is cut off
        // (unless the machine was too slow to send it in its 50 ms), none after it.
        std::map<std::string, int> before, least, most;
        for (const std::string& step : steps) before[step] = fake.Count(step);
        for (int i = 0; i < c.step - 1; ++i) ++least[steps[i]];
        for (int i = 0; i < c.step - (c.sent ? 0 : 1); ++i) ++most[steps[i]];
        if (c.sent) fake.HoldRequest(c.step);  // its answer would come only after the cut-off
        leftThen = c.sent ? 50ms : 0ms;
        lateRead = c.step;
        reads = 0;
        deadline = std::chrono::steady_clock::now() + 1h;

        const SourceAnswer answer = sources->Sources().LookupWithin({"US", "HTML"}, true, deadline);
        EXPECT_EQ(answer.outcome, Outcome::Failed) << c.step << c.sent;
        EXPECT_TRUE(answer.outOfTime) << c.step << c.sent;
        for (const std::string& step : steps) {
            const int asked = fake.Count(step) - before[step];
            EXPECT_TRUE(asked >= least[step] && asked <= most[step])
                << asked << " " << step << " when step " << c.step
                << (c.sent ? " is cut off" : " is not asked");
        }
        // Cut off before its connection came about, the step is the no network kind.
        const std::string log = Log();
        EXPECT_TRUE(
            c.sent
                ? log.find(" ms, what was left of the lookup's time budget") != std::string::npos ||
                      log.find("no network: no connection within 50 ms") != std::string::npos
                : log.find("not asked: the lookup's time budget is spent") != std::string::npos)
            << log;
        // A step not asked is no refusal: the next lookup asks for a cookie at once.
        if (!c.sent && c.step > 1) {
            lateRead = 0;
            const int cookies = fake.Count("cookie");
            sources->Sources().LookupWithin({"US", "HTML"}, true,
                                            std::chrono::steady_clock::now() + 1h);
            EXPECT_EQ(fake.Count("cookie"), cookies + 1) << c.step << "\n" << Log();
        }
        std::lock_guard<std::mutex> guard(logMutex);
        logLines.clear();
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
