// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway without a network: failures found without one answered at once, without the
// steps that could not help.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "CachingSource.h"
#include "HttpsClient.h"
#include "LiveSourceSet.h"
#include "LoopbackConnection.h"
#include "QuoteServer.h"
#include "ServedRoutes.h"
#include "SourceChooser.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;

// A loopback port on which nothing listens (it was free a moment ago).
int ClosedPort() { return quotelark::testing::ClosedLoopbackPort(); }

TEST(LiveOfflineTest, ARefusedConnectionGivesTheFailurePageAtOnceWithoutCookieOrCrumb) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
    std::vector<std::string> log;
    std::mutex logMutex;
    auto record = [&](const SourceFailure& failure) {
        std::lock_guard<std::mutex> guard(logMutex);
        log.push_back(failure.Line());
    };
    HttpsClient http;
    LiveAddresses addresses;
    addresses.yahoo = closed;
    addresses.cookie = closed + "/fc";
    addresses.nasdaq = closed + "/nasdaq";
    addresses.finnhub = addresses.twelveData = addresses.alphaVantage = closed + "/keyed";
    LiveSourceSet sources(http, addresses, SourcesSettings{}, record);
    CachingSource cache(sources.Sources(), SteadyNow, {}, record);
    testing::ServedRoutes served;
    ServerOptions options;
    options.reservedCodes = false;
    InstallRoutes(served.Server(), cache, options);
    const int port = served.Start();
    ASSERT_GT(port, 0);

    for (const char* symbol : {"GB%3AVOD", "US%3AAAPL"}) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        const auto start = std::chrono::steady_clock::now();
        auto page = client.Get(std::string("/investor/quotes/quotes.asp?Symbol=") + symbol);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(page) << symbol;
        EXPECT_NE(page->body.find("No price now: "), std::string::npos) << page->body;
        // Only a safety net: that nothing waited is read from the log below.
        EXPECT_LT(took, CacheRules{}.lookupBudget) << symbol;
    }
    served.Stop();
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    // Nothing waited for a connection or an answer: every call was refused at once.
    EXPECT_EQ(all.find(" within "), std::string::npos) << all;
    EXPECT_EQ(all.find("/fc"), std::string::npos) << all;       // no cookie asked
    EXPECT_EQ(all.find("getcrumb"), std::string::npos) << all;  // nor a crumb
    EXPECT_NE(all.find("/nasdaq/"), std::string::npos) << all;  // a refusal is one host's
}

TEST(LiveOfflineTest, NoConnectionWithinTheConnectLimitIsNoNetwork) {
    // A listener that accepts nothing and whose queue is full: what else comes is dropped, as a
    // network that swallows what is sent to it drops it.
    auto full = std::make_unique<quotelark::testing::FullLoopbackListener>();
    ASSERT_TRUE(full->Ready());

    HttpsSettings settings;
    settings.connectLimit = 300ms;
    HttpsClient client(settings);
    const HttpAnswer answer = client.Get("http://127.0.0.1:" + std::to_string(full->Port()) + "/x");
    full.reset();
    EXPECT_FALSE(answer.completed);
    EXPECT_TRUE(answer.unreachable) << answer.error;
    EXPECT_EQ(answer.error, "no network: no connection within 300 ms");
}

// A source that fails every lookup, without a network or not, out of time or not.
class FailingSource : public QuoteSource {
  public:
    explicit FailingSource(bool noNetwork, bool outOfTime = false)
        : noNetwork_(noNetwork), outOfTime_(outOfTime) {}
    SourceAnswer LookupWithin(const ShareSymbol&, bool, Deadline) override {
        ++calls;
        return SourceAnswer::Failed("down", noNetwork_, outOfTime_);
    }
    int calls = 0;

  private:
    bool noNetwork_;
    bool outOfTime_;
};

TEST(LiveOfflineTest, WithoutANetworkOrTimeTheFallbackIsNotTried) {
    const struct {
        bool noNetwork;
        bool outOfTime;  // by the primary's answer; the clock finds all the time in the world
        int fallbackCalls;
    } cases[] = {{true, false, 0}, {false, true, 0}, {false, false, 1}};
    for (const auto& c : cases) {
        FailingSource primary(c.noNetwork, c.outOfTime), fallback(false);
        // In the order of US shares without keys: the chart source, then the fallback.
        SourceChooser sources({{SourceId::Yahoo, &primary}, {SourceId::Nasdaq, &fallback}},
                              SourcesSettings{});
        const SourceAnswer answer = sources.Lookup({"US", "AAPL"}, false);
        EXPECT_EQ(answer.outcome, Outcome::Failed);
        EXPECT_EQ(answer.outOfTime, c.outOfTime) << c.noNetwork << c.outOfTime;
        EXPECT_EQ(fallback.calls, c.fallbackCalls) << c.noNetwork << c.outOfTime;
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
