// The gateway without a network: failures found without one answered at once, without the
// steps that could not help, and a log that a day offline does not flood.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "CachingSource.h"
#include "HttpsClient.h"
#include "LiveSources.h"
#include "LogFlood.h"
#include "QuoteServer.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;

TEST(NoNetworkTest, NoNameNoRouteAndNoConnectionInTimeAreNoNetworkARefusalIsNot) {
    const struct {
        int code;
        long systemError;
        bool connected;
        bool noNetwork;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, 0, false, true},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, false, true},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, false, true},
        {CURLE_COULDNT_CONNECT, EHOSTUNREACH, false, true},
        {CURLE_COULDNT_CONNECT, ENETDOWN, false, true},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, false, false},  // that host said no
        {CURLE_OPERATION_TIMEDOUT, 0, false, true},           // no connection in time
        {CURLE_OPERATION_TIMEDOUT, 0, true, false},           // a slow answer
        {CURLE_RECV_ERROR, ECONNRESET, true, false},
        {CURLE_SSL_CONNECT_ERROR, 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoNetwork(c.code, c.systemError, c.connected), c.noNetwork)
            << c.code << " " << c.systemError << " " << c.connected;
    }
}

// A loopback port on which nothing listens (it was free a moment ago).
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(LiveOfflineTest, ARefusedConnectionGivesTheFailurePageAtOnceWithoutCookieOrCrumb) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
    std::vector<std::string> log;
    std::mutex logMutex;
    auto record = [&](const std::string& line) {
        std::lock_guard<std::mutex> guard(logMutex);
        log.push_back(line);
    };
    HttpsClient http;
    YahooSource yahoo(http, {closed, closed + "/fc"}, record);
    NasdaqSource nasdaq(http, closed + "/nasdaq", record);
    FallbackSource sources(yahoo, nasdaq);
    CachingSource cache(sources, SteadyNow, {}, record);
    httplib::Server server;
    ServerOptions options;
    options.reservedCodes = false;
    InstallRoutes(server, cache, options);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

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
    server.stop();
    thread.join();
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
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    HttpsSettings settings;
    settings.connectLimit = 300ms;
    HttpsClient client(settings);
    const HttpAnswer answer =
        client.Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x");
    close(filler);
    close(listener);
    EXPECT_FALSE(answer.completed);
    EXPECT_TRUE(answer.unreachable) << answer.error;
    EXPECT_EQ(answer.error, "no network: no connection within 300 ms");
}

// A source that fails every lookup, without a network or not.
class FailingSource : public QuoteSource {
  public:
    explicit FailingSource(bool noNetwork) : noNetwork_(noNetwork) {}
    SourceAnswer LookupWithin(const ShareSymbol&, bool, Deadline) override {
        ++calls;
        return SourceAnswer::Failed("down", noNetwork_);
    }
    int calls = 0;

  private:
    bool noNetwork_;
};

TEST(LiveOfflineTest, WithoutANetworkTheFallbackIsNotTried) {
    for (bool noNetwork : {true, false}) {
        FailingSource primary(noNetwork), fallback(false);
        FallbackSource sources(primary, fallback);
        EXPECT_EQ(sources.Lookup({"US", "AAPL"}, false).outcome, Outcome::Failed);
        EXPECT_EQ(fallback.calls, noNetwork ? 0 : 1) << noNetwork;
    }
}

TEST(LogFloodTest, KindsAreTheSourceTheStatusAndTheReasonWithoutFigures) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        // Another share, another path, another time: the same kind.
        {"GB:VOD https://q.example/v8/finance/chart/VOD.L?range=1y status none: no network: "
         "Failed to connect to q.example port 443 after 3 ms: Couldn't connect to server",
         "US:AAPL https://q.example/v8/finance/chart/AAPL?crumb=... status none: no network: "
         "Failed to connect to q.example port 443 after 12 ms: Couldn't connect to server",
         true},
        // Another source.
        {"US:AAPL https://q.example/v8 status none: no network: x",
         "US:AAPL https://n.example/api status none: no network: x", false},
        // Another status, another reason.
        {"US:AAPL https://q.example/a status 429: refused",
         "US:AAPL https://q.example/a "
         "status 500: refused",
         false},
        {"US:AAPL https://q.example/a status none: no network: x",
         "US:AAPL https://q.example/a status none: no answer within 10 s", false},
        // Lines of another shape.
        {"GB:ABC (not asked) status none: no upstream call free",
         "US:XYZ (not asked) status none: no upstream call free", true},
        {"something odd 12", "something odd 345", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureKind(c.a) == FailureKind(c.b), c.same)
            << FailureKind(c.a) << " | " << FailureKind(c.b);
    }
}

TEST(LogFloodTest, OneLineAKindAMinuteWithTheCountHeldBack) {
    std::vector<std::string> written;
    auto now = std::chrono::steady_clock::time_point{} + 1000h;
    LogFloodLimiter limiter([&](const std::string& line) { written.push_back(line); },
                            [&] { return now; });
    const std::string refusedA = "GB:A https://q.example/a status 500: not a success";
    const std::string refusedB = "GB:B https://q.example/b status 500: not a success";
    const std::string offline = "GB:A https://q.example/a status none: no network: x";

    limiter.Log(refusedA);  // written
    limiter.Log(offline);   // another kind: written
    for (int i = 0; i < 10; ++i) {
        now += 5s;
        limiter.Log(i % 2 ? refusedA : refusedB);  // held back, 50 s of them
    }
    now += 9s;  // 59 s after the first
    limiter.Log(refusedB);
    now += 1s;  // the minute is over
    limiter.Log(refusedB);
    limiter.Log(refusedB);
    now += 60s;
    limiter.Log(refusedA);

    EXPECT_EQ(written, (std::vector<std::string>{
                           refusedA,
                           offline,
                           refusedB + " [11 more like it held back]",
                           refusedA + " [1 more like it held back]",
                       }));
}

TEST(LogFloodTest, ADayOfflineIsALineAMinute) {
    int written = 0;
    auto now = std::chrono::steady_clock::time_point{} + 1000h;
    LogFloodLimiter limiter([&](const std::string&) { ++written; }, [&] { return now; });
    // Four shares failing each minute at both sources, for a day.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        for (const char* share : {"A", "B", "C", "D"}) {
            limiter.Log(std::string("US:") + share + " https://q.example/" + share +
                        " status none: no network: x");
            limiter.Log(std::string("US:") + share + " https://n.example/" + share +
                        " status none: no network: x");
        }
        now += 60s;
    }
    EXPECT_EQ(written, 2 * 24 * 60);
}

}  // namespace
}  // namespace quotelark::quoteserver
