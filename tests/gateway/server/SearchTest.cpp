// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway's share search through GET /search: the live search against a fake of the public
// search answer on loopback (kept a day, limited a minute), and the simulated search.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "FakeLiveSource.h"
#include "HttpsClient.h"
#include "LiveJson.h"
#include "LiveSources.h"
#include "LogFlood.h"
#include "Markets.h"
#include "QuoteServer.h"
#include "SearchCache.h"
#include "ServedRoutes.h"
#include "SimulatedSearch.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::FakeLiveSource;
using testing::ServedRoutes;

// ---- the live search, through the gateway's route

class LiveSearchTest : public ::testing::Test {
  protected:
    // Built from the bottom up: the log first, as the source and the cache both report failures to
    // it, then the source, then the cache that asks it, then the routes. The server starts last,
    // when all that its handlers use is there.
    void SetUp() override {
        log = std::make_unique<LogFloodLimiter>(
            [this](const std::string& line) {
                // Failures are logged from the server's threads while the test reads the lines,
                // hence the lock.
                std::lock_guard<std::mutex> guard(logMutex);
                logLines.push_back(line);
            },
            [this] { return Now(); });
        auto logLine = [this](const SourceFailure& failure) { log->Log(failure); };
        yahoo = std::make_unique<YahooSource>(*http, YahooAddresses{fake.Base(), fake.CookieBase()},
                                              logLine, [this] { return Now(); });
        // The cache gets two clocks, a steady one and one in Unix seconds. Both are moved by the
        // same counter, so they cannot drift apart.
        search = std::make_unique<SearchCache>(
            *yahoo, [this] { return Now(); }, SearchRules{}, logLine,
            [this] { return std::int64_t{1800000000} + seconds.load(); });
        ServerOptions options;
        options.reservedCodes = false;
        options.search = search.get();
        // Builds a new snapshot at each call, so the status pages show the cache's counts at that
        // moment.
        options.status = [this] {
            StatusSnapshot snapshot;
            snapshot.mode = "live";
            snapshot.now = 1800000000 + seconds.load();
            snapshot.search = search->Status();
            return snapshot;
        };
        InstallRoutes(served.Server(), *yahoo, options);
        port = served.Start();
        ASSERT_GT(port, 0);
    }
    // Ends the handlers before the fixture is taken down, since they use the cache, the source and
    // the log.
    void TearDown() override { served.Stop(); }

    // Time stands still until a test adds to seconds, so a day passes at once. The base of 1000 h
    // leaves room to look back: a day before the start is still a positive time.
    std::chrono::steady_clock::time_point Now() {
        return std::chrono::steady_clock::time_point{} + 1000h +
               std::chrono::seconds(seconds.load());
    }
    httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", port);
        // Longer than the 20 s for which one test has the fake source hold its answers, so the
        // client does not give up first.
        client.set_read_timeout(60, 0);
        return client.Get(path, headers);
    }
    // The answer's status and its JSON; null JSON when there is no answer or it is not JSON.
    std::pair<int, Json> Search(const std::string& query) {
        auto result = Get("/search?q=" + HttpsClient::Escape(query));
        if (!result) return {0, Json()};
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << query;
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing in the middle of a test.
        return {result->status, Json::parse(result->body, nullptr, false)};
    }
    // "CODE COUNTRY SYMBOL" of each result, in order.
    static std::vector<std::string> Listed(const Json& answer) {
        std::vector<std::string> listed;
        // Keeps a failure apart from a search that found nothing, which gives an empty list.
        if (!answer.contains("results")) return {"(no results)"};
        for (const Json& hit : answer["results"]) {
            listed.push_back(hit["code"].get<std::string>() + " " +
                             hit["country"].get<std::string>() + " " +
                             hit["symbol"].get<std::string>());
        }
        return listed;
    }
    std::vector<std::string> LogLines() {
        std::lock_guard<std::mutex> guard(logMutex);
        return logLines;
    }

    // Members are destroyed in reverse order: the server goes first, then the cache, the source
    // and its client, and the fake they ask goes last.
    FakeLiveSource fake;
    // Atomic, because tests move it while the server's threads read the clocks.
    std::atomic<long> seconds{0};
    std::unique_ptr<LogFloodLimiter> log;
    std::mutex logMutex;
    std::vector<std::string> logLines;
    std::unique_ptr<HttpsClient> http = std::make_unique<HttpsClient>();
    std::unique_ptr<YahooSource> yahoo;
    std::unique_ptr<SearchCache> search;
    ServedRoutes served;
    int port = 0;
};

// The expected lists are in the source's order, with results from exchanges outside the table left
// out. Two German listings are told apart by code: VODI.DE becomes VODI, while VODI.F keeps its
// whole symbol.
TEST_F(LiveSearchTest, ResultsAreShareListEntriesOnTheTablesExchangesInTheSourcesOrder) {
    struct Case {
        const char* query;
        std::vector<std::string> listed;
    } cases[] = {
        // Several exchanges; the over-the-counter one is outside the table.
        {"Vodafone",
         {"VOD GB VOD.L", "VOD US VOD", "VODI DE VODI.DE", "VODI.F DE VODI.F", "VOD MX VOD.MX"}},
        // An index and two funds.
        {"DAX", {"^GDAXI US ^GDAXI", "EXS1 DE EXS1.DE", "DAX US DAX"}},
        {"eur  USD", {"EURUSD=X US EURUSD=X", "EUR=X US EUR=X"}},
        {"bitcoin", {"BTC-USD US BTC-USD", "BTC-EUR US BTC-EUR"}},
        // Only exchanges outside the table, and a future.
        {"moscow", {}},
        // Nothing found.
        {"zzyzx", {}},
    };
    for (const Case& c : cases) {
        const auto [status, answer] = Search(c.query);
        EXPECT_EQ(status, 200) << c.query;
        // The answer repeats the query as typed, with both blanks of "eur  USD", although the
        // source was asked for "eur usd".
        EXPECT_EQ(answer.value("query", ""), c.query);
        EXPECT_EQ(Listed(answer), c.listed) << c.query;
        // Each result gives its symbol back as a share list entry.
        for (const Json& hit : answer.value("results", Json::array())) {
            // A code and country that lead to no symbol become an empty text, so the case fails
            // with a message instead of throwing.
            EXPECT_EQ(YahooSymbol(hit["country"].get<std::string>(), hit["code"].get<std::string>())
                          .value_or(""),
                      hit["symbol"].get<std::string>());
        }
    }
    const auto [status, vodafone] = Search("vodafone");
    ASSERT_EQ(status, 200);
    // Compares the whole object, so a field too many fails as surely as one too few.
    EXPECT_EQ(vodafone["results"][0],
              Json::parse(R"({"code": "VOD", "country": "GB", "symbol": "VOD.L",
                              "name": "Vodafone Group Public Limited Company",
                              "exchange": "LSE", "type": "EQUITY"})"));
    EXPECT_EQ(fake.Count("search:eur usd"), 1);  // asked folded
}

TEST_F(LiveSearchTest, AtMostTenResultsAndNamesAsTheSourceGivesThem) {
    const auto [status, many] = Search("many");
    EXPECT_EQ(status, 200);
    std::vector<std::string> first10;
    for (int i = 1; i <= 10; ++i) {
        first10.push_back("MANY" + std::to_string(i) + " US MANY" + std::to_string(i));
    }
    EXPECT_EQ(Listed(many), first10);

    // The long name, else the short one, else the symbol; written as JSON that reads back the
    // same.
    const auto result = Get("/search?q=names");
    // Asked with Get and not Search, as the test needs the header and the raw body too.
    ASSERT_TRUE(result);
    const Json names = Json::parse(result->body, nullptr, false);
    ASSERT_FALSE(names.is_discarded()) << result->body;
    ASSERT_EQ(names["results"].size(), 3u) << result->body;
    EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff");
    // An accent in UTF-8, quotes, a backslash and markup. JSON has to escape the quotes and the
    // backslash, while the tags come back unchanged; nosniff keeps a browser from taking the
    // answer for HTML.
    EXPECT_EQ(names["results"][0]["name"], "Caf\xc3\xa9 \"Noir\" \\ <b>&</b>");
    EXPECT_EQ(names["results"][1]["name"], "SHORT ONLY SA");
    EXPECT_EQ(names["results"][2]["name"], "NONAME.PA");
}

// A failed answer still repeats the query, and has a reason in place of results.
TEST_F(LiveSearchTest, AFailureIs502WithAReasonLoggedOnceAMinute) {
    const auto [status, failed] = Search("fail");
    EXPECT_EQ(status, 502);
    EXPECT_EQ(failed["query"], "fail");
    EXPECT_FALSE(failed.contains("results"));
    EXPECT_NE(failed.value("reason", "").find("status 500"), std::string::npos) << failed;

    // Every other search fails the same way now: one log line for them all in a minute.
    fake.failSearch = true;
    // New queries each time, because a failed one is kept for a minute and would not reach the
    // source again.
    EXPECT_EQ(Search("another").first, 502);
    EXPECT_EQ(Search("and another").first, 502);
    EXPECT_EQ(LogLines().size(), 1u);
    seconds += 61;
    EXPECT_EQ(Search("a minute later").first, 502);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    // Three searches failed in the first minute: one was logged and two were held back. The next
    // line logged carries that count.
    EXPECT_NE(lines[1].find("[2 more like it held back]"), std::string::npos) << lines[1];

    // A body that is no JSON is a refusal, met once with a cookie and crumb.
    fake.failSearch = false;
    EXPECT_EQ(Search("html").first, 502);
    // Twice: the first ask, and one more after the cookie and crumb. It is then given up, not
    // tried again.
    EXPECT_EQ(fake.Count("search:html"), 2);
}

// The first ask is refused, the cookie and the crumb are fetched once each, and the second ask
// succeeds. The caller sees only the 200.
TEST_F(LiveSearchTest, ARefusalIsMetWithTheCookieAndCrumb) {
    const auto [status, answer] = Search("guard");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Listed(answer), std::vector<std::string>{"GRD GB GRD.L"});
    EXPECT_EQ(fake.Count("search:guard"), 2);
    EXPECT_EQ(fake.Count("cookie"), 1);
    EXPECT_EQ(fake.Count("crumb"), 1);
}

// The clock runs from 0 to 86460 s. Vodafone is asked at 0 and again at 86400, fail at 86400 and
// again at 86460. An answer is thus no longer used at exactly a day old, nor a failure at exactly
// a minute.
TEST_F(LiveSearchTest, AnAnswerIsKeptADayAndAFailureAMinute) {
    EXPECT_EQ(Search("vodafone").first, 200);
    // The same query in any case and with any blanks is not asked again for a day.
    EXPECT_EQ(Search("  VODAFONE ").first, 200);
    seconds += 23 * 3600;
    const auto [status, kept] = Search("VodaFone");
    EXPECT_EQ(status, 200);
    // The kept answer is shared between spellings, but each asker gets back the query as they
    // wrote it.
    EXPECT_EQ(kept["query"], "VodaFone");
    EXPECT_EQ(Listed(kept).size(), 5u);
    EXPECT_EQ(fake.Count("search:vodafone"), 1);
    seconds += 3600;
    EXPECT_EQ(Search("vodafone").first, 200);
    EXPECT_EQ(fake.Count("search:vodafone"), 2);

    EXPECT_EQ(Search("fail").first, 502);
    seconds += 59;
    EXPECT_EQ(Search("fail").first, 502);
    EXPECT_EQ(fake.Count("search:fail"), 1);
    seconds += 1;
    EXPECT_EQ(Search("fail").first, 502);
    EXPECT_EQ(fake.Count("search:fail"), 2);

    // Four upstream searches, the first more than a day ago.
    const Json page = Json::parse(Get("/status.json")->body);
    // The search at 0 is 86460 s old by now and drops out of the 86400, which leaves three of the
    // four.
    EXPECT_EQ(page["search"]["upstreamCalls"]["last24Hours"], 3);
    EXPECT_EQ(page["search"]["answersKept"], 2);
    // Counts kept answers too: four times vodafone and three times fail.
    EXPECT_EQ(page["search"]["asked"], 7);
    EXPECT_NE(page["search"]["lastFailureReason"].get<std::string>().find("status 500"),
              std::string::npos);
}

TEST_F(LiveSearchTest, TheSameQueryAskedTogetherSharesOneUpstreamSearch) {
    // Set before the threads start, so that no answer can slip through early.
    fake.HoldEveryAnswer(20s);
    std::vector<std::thread> askers;
    std::atomic<int> answered{0};
    for (const char* query : {"vodafone", "VODAFONE", " Vodafone "}) {
        askers.emplace_back([this, query, &answered] {
            if (Search(query).first == 200) ++answered;
        });
    }
    // All three are in, one of them upstream: the answer is let go.
    while (search->Status().asked < 3 || fake.Count("search:vodafone") < 1) {
        std::this_thread::sleep_for(1ms);
    }
    // Let go any sooner, one asker could finish before the others came in. They would then get the
    // kept answer, and the count of one would say nothing about sharing a search under way.
    fake.Release();
    // Joined before anything is checked, since the threads use the fixture and the local counter.
    for (std::thread& asker : askers) asker.join();
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(fake.Count("search:vodafone"), 1);
}

// The searches go out at seconds 0 to 29. At second 30 all of them are less than a minute old, so
// the next new query is refused without reaching the source.
TEST_F(LiveSearchTest, ThirtyUpstreamSearchesAMinuteThen429ForNewQueries) {
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(Search("query " + std::to_string(i)).first, 200) << i;
        seconds += 1;  // the first of them 30 s ago now
    }
    const auto [status, refused] = Search("one too many");
    EXPECT_EQ(status, 429);
    EXPECT_EQ(refused["query"], "one too many");
    EXPECT_NE(refused.value("reason", "").find("30 searches a minute"), std::string::npos)
        << refused;
    EXPECT_EQ(fake.Count("search:one too many"), 0);
    // A kept answer is still served.
    EXPECT_EQ(Search("QUERY 7").first, 200);

    const Json page = Json::parse(Get("/status.json")->body);
    EXPECT_EQ(page["search"]["upstreamCalls"]["lastMinute"], 30);
    EXPECT_EQ(page["search"]["maxUpstreamCallsPerMinute"], 30);
    EXPECT_EQ(page["search"]["refusedForTheLimit"], 1);
    const std::string html = Get("/")->body;
    EXPECT_NE(html.find("<td id=\"search-calls-minute\">30 of at most 30</td>"), std::string::npos);
    EXPECT_NE(html.find("<td id=\"search-limited\">1</td>"), std::string::npos);

    // A minute after the first, one more may go.
    seconds += 30;
    // At second 60 the first search is a full minute old and no longer counts, which frees one
    // place; this query takes it and the next is refused again. The refusal 30 s ago was not kept
    // as a failure is, or this would still be refused.
    EXPECT_EQ(Search("one too many").first, 200);
    EXPECT_EQ(Search("and one more").first, 429);
    EXPECT_EQ(fake.Count("search:one too many"), 1);
}

// Blanks are trimmed before the length is counted: 64 letters with blanks around them pass, 65 do
// not, and blanks alone are an empty query. Bytes that are not UTF-8, control characters and a
// missing q are refused as well.
TEST_F(LiveSearchTest, TheQueryIsOneTo64CharactersAfterTrimming) {
    struct Case {
        std::string target;
        int status;
    } cases[] = {
        {"/search", 400},
        {"/search?q=", 400},
        {"/search?q=%20%20%09", 400},
        {"/search?q=" + std::string(65, 'x'), 400},
        {"/search?q=%20" + std::string(65, 'x'), 400},
        {"/search?q=bad%FF", 400},
        {"/search?q=a%01b", 400},
        {"/search?query=vodafone", 400},
        {"/search?q=" + std::string(64, 'x'), 200},
        {"/search?q=%20%20" + std::string(64, 'x') + "%20", 200},
        {"/search?q=x", 200},
        {"/search?q=Nestl%C3%A9", 200},
    };
    for (const Case& c : cases) {
        const auto result = Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(result->status, c.status) << c.target;
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << c.target;
        const Json answer = Json::parse(result->body, nullptr, false);
        if (c.status == 400) {
            // A refused query is not repeated; the field is there but null.
            EXPECT_TRUE(answer["query"].is_null()) << c.target;
            EXPECT_NE(answer.value("reason", "").find("1 to 64 characters"), std::string::npos);
        }
    }
    // Only the four that are queries reached the source, two of them as one: the same, folded.
    EXPECT_EQ(search->Status().callsLastMinute, 3);
    // Only the blanks around a query are dropped from what is repeated; those inside it stay.
    EXPECT_EQ(Search("  x  ").second["query"], "x");
}

// The refusal has to come before the search runs, or a foreign page could spend the upstream
// limit; hence the check that the source was never asked. The same query under an own name is
// answered.
TEST_F(LiveSearchTest, TheHostRuleHoldsForSearchesToo) {
    const auto refused =
        Get("/search?q=vodafone", {{"Host", "evil.example:" + std::to_string(port)}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_TRUE(refused->body.empty());
    EXPECT_EQ(fake.Count("search:vodafone"), 0);
    const auto allowed = Get("/search?q=vodafone", {{"Host", "localhost:" + std::to_string(port)}});
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 200);

    httplib::Client client("127.0.0.1", port);
    const auto post = client.Post("/search?q=vodafone", "", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
}

// ---- the simulated search

class SimulatedSearchTest : public ::testing::Test {
  protected:
    // Installed without options, unlike the live fixture, so the search is answered from the
    // simulation and needs no fake source.
    static void SetUpTestSuite() {
        served = new ServedRoutes;
        InstallRoutes(served->Server(), model);
        port = served->Start();
        ASSERT_GT(port, 0);
    }
    static void TearDownTestSuite() {
        delete served;
        served = nullptr;
    }
    std::pair<int, Json> Search(const std::string& query) {
        httplib::Client client("127.0.0.1", port);
        auto result = client.Get("/search?q=" + HttpsClient::Escape(query));
        if (!result) return {0, Json()};
        return {result->status, Json::parse(result->body, nullptr, false)};
    }
    // A missing list reads as an empty one here, so the status has to be checked as well to tell a
    // failure from nothing found.
    static std::vector<std::string> Codes(const Json& answer) {
        std::vector<std::string> codes;
        for (const Json& hit : answer.value("results", Json::array())) {
            codes.push_back(hit["code"].get<std::string>() + ":" +
                            hit["country"].get<std::string>());
        }
        return codes;
    }

    static inline PriceModel model{true, 30};
    static inline ServedRoutes* served = nullptr;
    static inline int port = 0;
};

// For "lark" the exact code LARK comes first, then LARKW, which starts with it. SKYL and ^LARK
// follow, as their codes do not start with it.
TEST_F(SimulatedSearchTest, CodeThenCodePrefixThenNameAnyCase) {
    struct Case {
        // The accented query is written as two literals because a hex escape takes in every hex
        // digit after it: the e would otherwise become part of the byte before it.
        const char* query;
        std::vector<std::string> codes;
    } cases[] = {
        {"lark", {"LARK:GB", "LARKW:GB", "SKYL:US", "^LARK:US"}},
        {"LARKW", {"LARKW:GB"}},
        {"sprocket WERKE", {"SPRK:DE", "SPRK.F:DE"}},
        {"sprk", {"SPRK:DE", "SPRK.F:DE"}},
        {"dor\xc3\xa9"
         "e",
         {"BRIO:FR"}},
        {"usd", {"EURUSD=X:US", "BTC-USD:US"}},
        {"no such share", {}},
    };
    for (const Case& c : cases) {
        const auto [status, answer] = Search(c.query);
        EXPECT_EQ(status, 200) << c.query;
        EXPECT_EQ(Codes(answer), c.codes) << c.query;
    }
    // At most ten, the best first.
    const auto [status, all] = Search("a");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(all["results"].size(), 10u);
    // Two set queries bring about a failure and a refusal for the limit, so both can be met
    // without a live source. The limit of 64 characters holds here as it does for the live search.
    EXPECT_EQ(Search("nosearch").first, 502);
    EXPECT_EQ(Search("BusySearch").first, 429);
    EXPECT_EQ(Search(std::string(65, 'a')).first, 400);
}

}  // namespace
}  // namespace quotelark::quoteserver
