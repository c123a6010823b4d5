// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway with the user's keys, through the real routes on loopback: when the chart source
// refuses everything, a share's quote page carries the next source's price within the one
// lookup, and no key is in any log line or page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "CachingSource.h"
#include "ChartGif.h"
#include "FakeKeyedSources.h"
#include "HttpsClient.h"
#include "LiveSourceSet.h"
#include "QuoteServer.h"
#include "ServedRoutes.h"
#include "charts/ChartDownload.h"
#include "quotes/QuotePage.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;
using testing::FakeKeyedSources;
using testing::ServedRoutes;

class KeyedFailoverTest : public ::testing::Test {
  protected:
    void Start(const std::string& settingsText) {
        const SourcesSettings settings = ParseSourcesSettings(settingsText);
        ASSERT_TRUE(settings.problems.empty());
        LiveAddresses addresses;
        addresses.yahoo = fake.RefusingChartBase();
        addresses.cookie = fake.RefusingCookieBase();
        addresses.nasdaq = fake.Base() + "/nasdaq";  // not in these orders: never asked
        addresses.finnhub = fake.FinnhubBase();
        addresses.twelveData = fake.TwelveDataBase();
        addresses.alphaVantage = fake.AlphaVantageBase();
        auto log = [this](const SourceFailure& failure) {
            std::lock_guard<std::mutex> guard(mutex);
            produced += failure.Line() + "\n";
        };
        // The sources' wall clock, and the cache's clock, are the test's: they move only when it
        // moves them.
        LiveClocks clocks;
        clocks.wall = [this] { return kWallStart + wallSeconds.load(); };
        sources = std::make_unique<LiveSourceSet>(http, addresses, settings, log, clocks);
        cache = std::make_unique<CachingSource>(
            sources->Sources(),
            [this] {
                return std::chrono::steady_clock::time_point{} + 1000h +
                       std::chrono::seconds(cacheSeconds.load());
            },
            CacheRules{}, log);
        ServerOptions options;
        options.reservedCodes = false;
        options.status = [this] {
            StatusSnapshot status;
            status.mode = "live";
            status.sources = sources->Statuses();
            status.choice = sources->ChoiceStates();
            status.servedBy = sources->ServedShares();
            status.cache = cache->Status();
            return status;
        };
        served = std::make_unique<ServedRoutes>();
        InstallRoutes(served->Server(), *cache, options);
        port = served->Start();
        ASSERT_GT(port, 0);
    }
    void TearDown() override { served.reset(); }
    // A page; its body and headers are kept with everything else the test produced.
    httplib::Result Ask(const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        auto result = client.Get(path);
        std::lock_guard<std::mutex> guard(mutex);
        if (!result) return result;
        for (const auto& [name, value] : result->headers) produced += name + ": " + value + "\n";
        produced += result->body + "\n";
        return result;
    }
    std::string Get(const std::string& path) {
        auto result = Ask(path);
        return result ? result->body : "(no answer)";
    }
    std::string Price(const std::string& country, const std::string& code) {
        std::string price;
        const std::string page =
            Get("/investor/quotes/quotes.asp?Symbol=" + country + "%3A" + code);
        return CutPrice(page, price) == PriceCut::Found ? price : "(no price)";
    }
    void ExpectNoKeyInAnything() {
        std::lock_guard<std::mutex> guard(mutex);
        for (const char* key : {FakeKeyedSources::kFinnhubKey, FakeKeyedSources::kTwelveDataKey,
                                FakeKeyedSources::kAlphaVantageKey}) {
            EXPECT_EQ(produced.find(key), std::string::npos) << key << " in:\n" << produced;
        }
    }

    static constexpr std::int64_t kWallStart = 1800000000;
    std::atomic<std::int64_t> wallSeconds{0};
    std::atomic<long> cacheSeconds{0};
    FakeKeyedSources fake;
    HttpsClient http;
    std::unique_ptr<LiveSourceSet> sources;
    std::unique_ptr<CachingSource> cache;
    std::unique_ptr<ServedRoutes> served;
    int port = 0;
    std::mutex mutex;
    std::string produced;  // every log line and page body
};

std::string Keys() {
    return std::string("[Keys]\nfinnhub=") + FakeKeyedSources::kFinnhubKey +
           "\ntwelvedata=" + FakeKeyedSources::kTwelveDataKey +
           "\nalphavantage=" + FakeKeyedSources::kAlphaVantageKey + "\n";
}

TEST_F(KeyedFailoverTest, TheChartSourceRefusingAGbShareHasTheTwelveDataPriceInOneLookup) {
    Start(Keys() + "[Order]\nGB=yahoo,twelvedata\n");
    EXPECT_EQ(Price("GB", "VOD"), "222.22");
    EXPECT_GE(fake.Count("refusing:chart"), 1);  // asked first, and refused
    EXPECT_EQ(fake.Count("twelvedata:quote"), 1);
    EXPECT_EQ(fake.Queries("twelvedata:quote").at(0), "mic_code=XLON&symbol=VOD");
    // Refused even with a cookie and crumb, the chart source rests: the chart of the share
    // comes from the same source as its price, without asking it again.
    const int chartSourceAsked = fake.Count("refusing:chart");
    const std::string chart =
        Get(std::string("/scripts/chrtsrv.dll?Symbol=GB%3AVOD") + ChartPeriodSuffix(1));
    EXPECT_EQ(chart.compare(0, 6, "GIF89a"), 0);
    EXPECT_EQ(fake.Count("twelvedata:time_series"), 1);
    EXPECT_EQ(fake.Count("refusing:chart"), chartSourceAsked);
    EXPECT_EQ(fake.Count("finnhub:quote") + fake.Count("alphavantage:GLOBAL_QUOTE"), 0);
    // The status says which source served the share, and what each source's state is.
    const nlohmann::json status = nlohmann::json::parse(Get("/status.json"));
    ASSERT_EQ(status["servedBy"].size(), 1u);
    EXPECT_EQ(status["servedBy"][0]["symbol"], "GB:VOD");
    EXPECT_EQ(status["servedBy"][0]["source"], "twelvedata");
    EXPECT_EQ(status["servedBy"][0]["sourceName"], "Twelve Data");
    EXPECT_GT(status["servedBy"][0]["at"].get<long long>(), 0);
    const nlohmann::json& twelve = status["choice"][3];
    EXPECT_EQ(twelve["name"], "twelvedata");
    EXPECT_EQ(twelve["keySet"], true);
    EXPECT_EQ(twelve["callsLastMinute"], 2);  // the price, then the chart's closes
    EXPECT_EQ(twelve["maxCallsPerMinute"], 8);
    EXPECT_EQ(twelve["maxCallsPerDay"], 800);
    EXPECT_EQ(status["choice"][0]["name"], "yahoo");
    EXPECT_EQ(status["choice"][0]["needsKey"], false);
    EXPECT_GT(status["choice"][0]["restingUntil"].get<long long>(), 0);
    EXPECT_NE(status["choice"][0]["lastFailureReason"].get<std::string>().find("refused"),
              std::string::npos);
    const std::string page = Get("/");
    EXPECT_NE(page.find("<tr id=\"served-GB:VOD\"><td>GB:VOD</td><td>Twelve Data</td>"),
              std::string::npos)
        << page;
    ExpectNoKeyInAnything();
}

// The quote page says which source gave its price and when that source answered; a price the
// cache keeps and serves again keeps the time of its answer.
TEST_F(KeyedFailoverTest, TheQuotePageNamesTheSourceOfItsPriceAndWhenItAnswered) {
    Start(Keys() + "[Order]\nGB=yahoo,twelvedata\n");
    const std::string vod = "/investor/quotes/quotes.asp?Symbol=GB%3AVOD";
    struct Step {
        long cacheSeconds;     // the cache's clock
        std::int64_t wall;     // the sources' wall clock, past kWallStart
        const char* answered;  // X-Quotelark-Asked
        int twelveDataAsked;   // so far
    } steps[] = {
        {0, 0, "1800000000", 1},     // asked
        {30, 45, "1800000000", 1},   // kept: the price of the first answer, with its time
        {90, 100, "1800000100", 2},  // asked again once the kept answer is old
    };
    for (const Step& step : steps) {
        cacheSeconds = step.cacheSeconds;
        wallSeconds = step.wall;
        auto page = Ask(vod);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->get_header_value("X-Quotelark-Source"), "Twelve Data") << step.wall;
        EXPECT_EQ(page->get_header_value("X-Quotelark-Asked"), step.answered) << step.wall;
        EXPECT_EQ(fake.Count("twelvedata:quote"), step.twelveDataAsked) << step.wall;
        std::string price;
        EXPECT_EQ(CutPrice(page->body, price), PriceCut::Found);
        EXPECT_EQ(price, "222.22");
    }
    ExpectNoKeyInAnything();
}

TEST_F(KeyedFailoverTest, EverySourceThatIsNoPriceIsPassedOverInTheCountrysOrder) {
    Start(Keys() + "[Order]\n*=yahoo,finnhub,twelvedata,alphavantage\n");
    fake.SetMode("finnhub", FakeKeyedSources::Mode::ZeroPrice);
    fake.SetMode("twelvedata", FakeKeyedSources::Mode::OverLimit);
    EXPECT_EQ(Price("GB", "TSCO"), "333.33");
    EXPECT_EQ(fake.Count("finnhub:quote"), 1);
    EXPECT_EQ(fake.Count("twelvedata:quote"), 1);
    EXPECT_EQ(fake.Count("alphavantage:GLOBAL_QUOTE"), 1);
    // Twelve Data refused (its code 429): it rests, and the next share goes past it.
    EXPECT_EQ(Price("GB", "BARC"), "333.33");
    EXPECT_EQ(fake.Count("twelvedata:quote"), 1);
    EXPECT_EQ(fake.Count("finnhub:quote"), 2);
    const nlohmann::json status = nlohmann::json::parse(Get("/status.json"));
    EXPECT_EQ(status["choice"][3]["name"], "twelvedata");
    EXPECT_GT(status["choice"][3]["restingUntil"].get<long long>(), 0);
    EXPECT_NE(status["choice"][3]["lastFailureReason"].get<std::string>().find("429"),
              std::string::npos);
    // Alpha Vantage's note about its limits names the key it was asked with; and its
    // addresses hold the key: the failure's log lines and page hold neither.
    fake.SetMode("alphavantage", FakeKeyedSources::Mode::OverLimit);
    EXPECT_EQ(Price("GB", "LLOY"), "(no price)");
    EXPECT_EQ(fake.Count("alphavantage:GLOBAL_QUOTE"), 3);
    {
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_NE(produced.find("apikey=..."), std::string::npos) << produced;
    }
    Get("/");
    Get("/status.json");
    ExpectNoKeyInAnything();
}

}  // namespace
}  // namespace quotelark::quoteserver
