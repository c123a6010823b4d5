// SPDX-License-Identifier: GPL-3.0-or-later
// The one HTTPS client: which failures mean no network, a lookup's deadline over a request's
// own time limit, what each request carries.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "FakeLiveSource.h"
#include "HttplibOnLoopback.h"
#include "HttpsClient.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;
using testing::FakeLiveSource;
using testing::ServeOnLoopback;
using testing::StopServing;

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

TEST(LiveHttpsTest, ADeadlineShortensTheTimeLimitAndStopsNewRequests) {
    FakeLiveSource fake;
    fake.HoldEveryAnswer(30s);
    HttpsClient client;  // 10 s a request
    const std::string url = fake.Base() + "/v1/test/getcrumb";
    const auto start = std::chrono::steady_clock::now();
    const HttpAnswer cut = client.Get(url, start + 300ms);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(cut.completed);
    EXPECT_EQ(cut.byDeadline, DeadlineEnd::CutOff);
    EXPECT_NE(cut.error.find(" ms, what was left of the lookup's time budget"), std::string::npos)
        << cut.error;
    // Not the 10 s of a request (the error text above says why it ended; the time is only a
    // safety net with room for a loaded machine).
    EXPECT_LT(took, HttpsSettings{}.timeLimit);

    const HttpAnswer late = client.Get(url, std::chrono::steady_clock::now());
    EXPECT_FALSE(late.completed);
    EXPECT_EQ(late.error, "not asked: the lookup's time budget is spent");
    EXPECT_EQ(late.byDeadline, DeadlineEnd::NotAsked);
    EXPECT_EQ(fake.Count("crumb"), 1);

    // Cut off at a request's own limit, with time left before the deadline: not the deadline's.
    HttpsSettings quick;
    quick.timeLimit = 200ms;
    const HttpAnswer own = HttpsClient(quick).Get(url, std::chrono::steady_clock::now() + 1h);
    EXPECT_FALSE(own.completed);
    EXPECT_EQ(own.byDeadline, DeadlineEnd::None) << own.error;
}

TEST(LiveHttpsTest, RequestsCarryABrowserAgentAndAskForJson) {
    httplib::Server server;
    std::string agent, accept;
    server.Get("/h", [&](const httplib::Request& req, httplib::Response& res) {
        agent = req.get_header_value("User-Agent");
        accept = req.get_header_value("Accept");
        res.set_content("{}", "application/json");
    });
    std::thread thread;
    const int port = ServeOnLoopback(server, thread);
    HttpAnswer answer;
    {
        HttpsClient client;
        answer = client.Get("http://127.0.0.1:" + std::to_string(port) + "/h");
        // Nothing but http and https is fetched.
        EXPECT_FALSE(client.Get("file:///etc/hostname").completed);
    }  // the client's kept connection closes here, so the server stops at once
    StopServing(server, thread);
    EXPECT_TRUE(answer.completed) << answer.error;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(agent.rfind("Mozilla/5.0 (", 0), 0u) << agent;
    EXPECT_EQ(accept, "application/json");
}

}  // namespace
}  // namespace quotelark::quoteserver
