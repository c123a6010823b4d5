// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway as a local service, over real loopback sockets: the Host rule, the methods, no
// CORS headers, the size limits, and clients that send slowly.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackConnection.h"
#include "QuoteServer.h"
#include "ServedRoutes.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;

TEST(HostRuleTest, OnlyTheServersOwnLoopbackNames) {
    struct Case {
        const char* host;
        bool own;
    } cases[] = {
        {"127.0.0.1:8642", true},
        {"localhost:8642", true},
        {"LocalHost:8642", true},
        {"[::1]:8642", true},
        {"127.0.0.1", false},
        {"localhost", false},
        {"127.0.0.1:8643", false},
        {"127.0.0.1:86420", false},
        {"evil.example:8642", false},
        {"", false},
        {"127.0.0.2:8642", false},
        {"localhost.:8642", false},
        {"x.127.0.0.1:8642", false},
        {"127.0.0.1:8642 ", false},
        {":8642", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOwnHost(c.host, 8642), c.own) << c.host;
}

// A raw loopback connection.
using Connection = quotelark::testing::LoopbackConnection;
using quotelark::testing::ServedRoutes;

class LocalServiceTest : public ::testing::Test {
  protected:
    void Start(ServiceLimits limits = {}) {
        served = std::make_unique<ServedRoutes>(limits);
        InstallRoutes(served->Server(), model);
        port = served->Start();
        ASSERT_GT(port, 0);
    }
    std::string Own() const { return "127.0.0.1:" + std::to_string(port); }
    std::string Exchange(const std::string& request) {
        Connection connection(port);
        EXPECT_TRUE(connection.Connected());
        connection.Send(request);
        return connection.ReadAll();
    }
    static std::string Status(const std::string& answer) { return answer.substr(9, 3); }
    static std::string Body(const std::string& answer) {
        const std::size_t end = answer.find("\r\n\r\n");
        return end == std::string::npos ? "" : answer.substr(end + 4);
    }

    PriceModel model{true, 30};
    std::unique_ptr<ServedRoutes> served;
    int port = 0;
};

TEST_F(LocalServiceTest, AForeignHostIsRefusedAndEachLoopbackFormIsAnswered) {
    Start();
    const std::string quote = "/investor/quotes/quotes.asp?Symbol=GB%3AABC";
    struct Case {
        std::string host;  // "" sends no Host header
        const char* status;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(port), "200"},
        {"localhost:" + std::to_string(port), "200"},
        {"[::1]:" + std::to_string(port), "200"},
        {"rebound.example:" + std::to_string(port), "403"},
        {"127.0.0.1", "403"},
        {"127.0.0.1:1", "403"},
        {"", "403"},
    };
    for (const Case& c : cases) {
        for (const std::string& path : {quote, std::string("/"), std::string("/status.json")}) {
            const std::string answer =
                Exchange("GET " + path + " HTTP/1.1\r\n" +
                         (c.host.empty() ? "" : "Host: " + c.host + "\r\n") +
                         "Origin: http://rebound.example\r\nConnection: close\r\n\r\n");
            ASSERT_GE(answer.size(), 12u) << c.host << path;
            EXPECT_EQ(Status(answer), c.status) << c.host << " " << path;
            if (std::string(c.status) == "403") {
                EXPECT_EQ(Body(answer), "") << c.host << " " << path;
            } else {
                EXPECT_NE(Body(answer), "") << c.host << " " << path;
            }
            EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << answer;
        }
    }
}

TEST_F(LocalServiceTest, OnlyGetAndHeadAndNoCorsHeaders) {
    Start();
    struct Case {
        const char* method;
        const char* status;
    } cases[] = {
        {"GET", "200"},    {"HEAD", "200"},    {"POST", "405"},  {"PUT", "405"},
        {"DELETE", "405"}, {"OPTIONS", "405"}, {"PATCH", "405"},
    };
    for (const Case& c : cases) {
        const std::string answer =
            Exchange(std::string(c.method) + " / HTTP/1.1\r\nHost: " + Own() +
                     "\r\nOrigin: http://elsewhere.example\r\nAccess-Control-Request-Method: GET"
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ASSERT_GE(answer.size(), 12u) << c.method;
        EXPECT_EQ(Status(answer), c.status) << c.method;
        EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << c.method;
        if (std::string(c.method) == "HEAD") {
            EXPECT_EQ(Body(answer), "");
        }
    }
}

TEST_F(LocalServiceTest, RequestLinesAndHeadersHaveASizeLimit) {
    Start();
    const std::string host = "Host: " + Own() + "\r\n";
    // A request line over 8 KiB.
    const std::string longLine = Exchange("GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" +
                                          host + "Connection: close\r\n\r\n");
    EXPECT_TRUE(longLine.empty() || Status(longLine) == "414") << longLine.substr(0, 40);
    // One header over 8 KiB, and many small ones over 16 KiB in all.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "X-Filler-" + std::to_string(i) + ": 0123456789\r\n";
    for (const std::string& headers : {"X-Long: " + std::string(9000, 'b') + "\r\n", many}) {
        const std::string answer =
            Exchange("GET / HTTP/1.1\r\n" + host + headers + "Connection: close\r\n\r\n");
        EXPECT_TRUE(answer.empty() || Status(answer) == "400") << answer.substr(0, 40);
    }
    // Just under the limits: answered.
    EXPECT_EQ(Status(Exchange("GET /?" + std::string(7000, 'c') + " HTTP/1.1\r\n" + host +
                              "Connection: close\r\n\r\n")),
              "200");
}

TEST_F(LocalServiceTest, AClientThatSendsSlowlyIsCutOff) {
    EXPECT_EQ(ServiceLimits{}.requestTime, 10s);
    ServiceLimits limits;
    limits.requestTime = 1s;
    Start(limits);
    Connection slow(port);
    ASSERT_TRUE(slow.Connected());
    // A byte every 100 ms, with no end of the request for 20 s: cut off after the second.
    const std::string request =
        "GET / HTTP/1.1\r\nHost: " + Own() + "\r\nX-Slow: " + std::string(200, 'z');
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    for (char c : request) {
        if (!slow.Send(std::string(1, c)) || slow.ClosedByServer()) {
            cut = true;
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(cut);
    // Only a safety net: cut off after 1 s and one more byte; sent whole, the request would take
    // more than 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

TEST_F(LocalServiceTest, FiftySlowClientsDoNotHoldUpTheProgramsRequests) {
    Start();  // the limits the program has: 10 s for a request
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<Connection>(port));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\nHost: " + Own() + "\r\n"));
    }
    // Each slow client holds its connection with half a request; the program asks meanwhile.
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30, 0);
        auto result = client.Get("/investor/quotes/quotes.asp?Symbol=GB%3AABC");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // Answered while every slow client still held its connection: nobody had to be cut off
    // first.
    int open = 0;
    for (auto& connection : slow) open += connection->ClosedByServer() ? 0 : 1;
    EXPECT_EQ(open, 50) << "answered after "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    // And they are cut off in their turn, 10 s after they came: the wait ends as soon as each
    // is closed, and is long only for a loaded machine.
    for (auto& connection : slow) connection->ReadAll(60s);
    for (auto& connection : slow) EXPECT_TRUE(connection->closed_);
}

// Beyond the connections served at once, a few more are told at once to come back later; any
// more are closed unanswered. The served client holds its connection for a minute, so an answer
// to another one while it is open was not waited for.
TEST_F(LocalServiceTest, ConnectionsBeyondTheWorkersAreToldToComeBackAtOnce) {
    EXPECT_EQ(ServiceLimits{}.maxTurnedAway, 64u);
    ServiceLimits limits;
    limits.maxWorkers = 1;
    limits.maxTurnedAway = 1;
    limits.requestTime = 60s;
    limits.keepAlive = 60s;
    Start(limits);
    Connection held(port);
    ASSERT_TRUE(held.Connected());
    ASSERT_TRUE(held.Send("GET / HTTP/1.1\r\nHost: " + Own() + "\r\n"));
    Connection other(port);
    ASSERT_TRUE(other.Connected());
    other.Send("GET / HTTP/1.1\r\nHost: " + Own() + "\r\nConnection: close\r\n\r\n");
    const std::string answer = other.ReadAll();
    ASSERT_GE(answer.size(), 12u);
    EXPECT_EQ(Status(answer), "503");
    EXPECT_NE(answer.find("\r\nRetry-After: "), std::string::npos) << answer;
    EXPECT_NE(Body(answer), "");
    EXPECT_TRUE(other.closed_);
    EXPECT_FALSE(held.ClosedByServer());
}

TEST_F(LocalServiceTest, ConnectionsBeyondTheBoundAreClosedUnanswered) {
    ServiceLimits limits;
    limits.maxWorkers = 1;
    limits.maxTurnedAway = 0;
    limits.requestTime = 60s;
    limits.keepAlive = 60s;
    Start(limits);
    Connection held(port);
    ASSERT_TRUE(held.Connected());
    ASSERT_TRUE(held.Send("GET / HTTP/1.1\r\nHost: " + Own() + "\r\n"));
    Connection other(port);
    ASSERT_TRUE(other.Connected());
    other.Send("GET / HTTP/1.1\r\nHost: " + Own() + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(other.ReadAll(), "");
    EXPECT_TRUE(other.closed_);
    EXPECT_FALSE(held.ClosedByServer());
}

// A connection's place is given back when it ends: a hundred connections one after the other
// are all served by eight places. (A place comes back just after the client sees its connection
// closed; one or two may be on their way back at any moment, never eight.)
TEST_F(LocalServiceTest, AConnectionsPlaceIsGivenBackWhenItEnds) {
    ServiceLimits limits;
    limits.maxWorkers = 8;
    limits.maxTurnedAway = 0;
    Start(limits);
    for (int i = 0; i < 100; ++i) {
        const std::string answer =
            Exchange("GET / HTTP/1.1\r\nHost: " + Own() + "\r\nConnection: close\r\n\r\n");
        ASSERT_GE(answer.size(), 12u) << i;
        ASSERT_EQ(Status(answer), "200") << i;
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
