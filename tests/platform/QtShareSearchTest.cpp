// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtShareSearch.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <optional>

#include "LoopbackHttpServer.h"

namespace quotelark {
namespace {

using testing::LoopbackHttpServer;
using namespace std::chrono_literals;

// Sends searches to an HTTP server on the loopback address and checks the request line, the
// suggestions read from the answer and the failure that comes with them. Find answers later
// through a callback, so Ask runs an event loop until the answer is there and makes it an ordinary
// call. A test sets the server's handler for the route before it searches. The last two tests call
// Find themselves, to see that a search which was replaced or cancelled stays silent beyond the
// time limit.
const QByteArray kVodafone =
    R"({"query":"Vodafone","results":[{"code":"VOD","country":"GB","symbol":"VOD.L",)"
    R"("name":"Vodafone Group Public Limited Company","exchange":"LSE","type":"EQUITY"},)"
    R"({"code":"VODI","country":"DE","symbol":"VODI.DE","name":"Vodafone Group plc",)"
    R"("exchange":"GER","type":"EQUITY"}]})";

// Runs the event loop until the search has answered; nothing when it never did (the guard is
// far beyond any time limit here, so it only ends a test that has failed).
std::optional<ShareSearch::Result> Ask(ShareSearch& search, const std::string& text) {
    std::optional<ShareSearch::Result> answer;
    QEventLoop loop;
    search.Find(text, [&](ShareSearch::Result result) {
        answer = std::move(result);
        loop.quit();
    });
    // The loop is the timer's context object, so an early answer that ends Ask takes the pending
    // timer with it.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Calling quit on a loop that is not running does nothing, so after an answer from inside Find
    // the loop would run on until the guard.
    if (!answer) loop.exec();
    return answer;
}

class QtShareSearchTest : public ::testing::Test {
  protected:
    // Must stand before search_, which takes its address from it: members are built in this order
    // and destroyed in reverse, so the search goes before its server.
    LoopbackHttpServer server_;
    QtShareSearch search_{server_.Base().toStdString(), 1500ms};
};

TEST_F(QtShareSearchTest, AsksTheSearchRouteWithTheTextEncodedAndReadsTheResults) {
    server_.On("/search", LoopbackHttpServer::Answer(kVodafone, "200 OK",
                                                     "Content-Type: application/json\r\n"));
    const auto found = Ask(search_, "Vodafone & co+1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->failure, TransferFailure::None);
    // A suggestion takes the code, country, name and exchange; the symbol and type of the answer
    // are left out.
    EXPECT_EQ(found->found, (std::vector<ShareSuggestion>{
                                {"VOD", "GB", "Vodafone Group Public Limited Company", "LSE"},
                                {"VODI", "DE", "Vodafone Group plc", "GER"}}));
    ASSERT_EQ(server_.RequestLines().size(), 1u);
    // A bare ampersand would start another parameter and a bare plus may be read as a blank, so
    // both are encoded: %26 and %2B.
    EXPECT_EQ(server_.RequestLines()[0], "GET /search?q=Vodafone%20%26%20co%2B1 HTTP/1.1");
}

TEST_F(QtShareSearchTest, EveryOtherAnswerGivesNoSuggestions) {
    using F = TransferFailure;
    // Well-formed JSON with a code of 307200 letters, so it is refused for its size and not for
    // its syntax.
    const QByteArray tooLong = R"({"results":[{"code":")" + QByteArray(300 * 1024, 'A') + R"("}]})";
    // The failure describes the transfer alone. An answer that arrives whole with status 200 gives
    // None even if nothing in it can be used, while an error status counts as a failure even when
    // the body holds good results, as in the bad query row.
    const struct {
        const char* what;
        LoopbackHttpServer::Handler handler;
        TransferFailure failure;
    } cases[] = {
        {"bad gateway", LoopbackHttpServer::Answer(R"({"error":"upstream"})", "502 Bad Gateway"),
         F::HttpStatus},
        {"busy", LoopbackHttpServer::Answer(R"({"error":"busy"})", "429 Too Many Requests"),
         F::HttpStatus},
        {"refused host", LoopbackHttpServer::Answer("forbidden", "403 Forbidden"), F::HttpStatus},
        {"bad query", LoopbackHttpServer::Answer(kVodafone, "400 Bad Request"), F::HttpStatus},
        {"moved", LoopbackHttpServer::Redirect("/search/elsewhere"), F::RefusedRedirect},
        {"not JSON", LoopbackHttpServer::Answer("<html>VOD</html>"), F::None},
        {"no results", LoopbackHttpServer::Answer(R"({"query":"x","results":[]})"), F::None},
        {"results not a list", LoopbackHttpServer::Answer(R"({"results":{"code":"VOD"}})"),
         F::None},
        {"no country", LoopbackHttpServer::Answer(R"({"results":[{"code":"VOD"}]})"), F::None},
        {"over the cap", LoopbackHttpServer::Answer(tooLong), F::OverCap},
        {"too slow", server_.Dribble(200), F::TimedOut},
    };
    for (const auto& c : cases) {
        // The same search object serves every row, so a failure must leave it fit for the next
        // search.
        server_.On("/search", c.handler);
        const auto found = Ask(search_, "vod");
        ASSERT_TRUE(found) << c.what;
        EXPECT_TRUE(found->found.empty()) << c.what;
        EXPECT_EQ(found->failure, c.failure) << c.what;
    }
}

TEST_F(QtShareSearchTest, AtMostTenResultsInTheirOrder) {
    // Twelve results, L0 to L11, of which the first ten are kept: L10 and L11 fall away.
    QByteArray body = R"({"query":"l","results":[)";
    for (int i = 0; i < 12; ++i)
        body += (i ? "," : "") + QByteArray(R"({"code":"L)") + QByteArray::number(i) +
                R"(","country":"GB","name":"n","exchange":"LSE"})";
    server_.On("/search", LoopbackHttpServer::Answer(body + "]}"));
    const auto found = Ask(search_, "l");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->found.size(), 10u);
    EXPECT_EQ(found->found.front().code, "L0");
    EXPECT_EQ(found->found.back().code, "L9");
}

TEST_F(QtShareSearchTest, NoGatewayGivesNoSuggestions) {
    // Listening on port 0 lets the system choose a free port; once closed, nothing answers there
    // and the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string address = "http://127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    QtShareSearch nowhere(address, 1500ms);
    const auto found = Ask(nowhere, "lark");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->found.empty());
    EXPECT_EQ(found->failure, TransferFailure::Refused);

    // Answered all the same, from the event loop, never from inside Find.
    for (const char* address : {"not an address", "file:///tmp", "ftp://127.0.0.1"}) {
        QtShareSearch noAddress(address, 1500ms);
        // True only while Find is running. The callback copies it, so the copy tells whether the
        // answer came from inside the call or after it had returned.
        bool inFind = true;
        std::optional<bool> answeredInFind;
        QEventLoop loop;
        noAddress.Find("lark", [&](ShareSearch::Result result) {
            answeredInFind = inFind;
            EXPECT_TRUE(result.found.empty()) << address;
            // Text that is no address and addresses with another scheme than HTTP end in the same
            // failure.
            EXPECT_EQ(result.failure, TransferFailure::BadScheme) << address;
            loop.quit();
        });
        inFind = false;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        if (!answeredInFind) loop.exec();
        ASSERT_TRUE(answeredInFind) << address;
        EXPECT_FALSE(*answeredInFind) << address;
    }
}

TEST_F(QtShareSearchTest, ANewerSearchEndsTheOlderWhoseAnswerNeverComes) {
    // The routes differ by their query, so one server can stall the first search and answer the
    // second.
    server_.On("/search?q=slow", server_.Dribble(100));
    server_.On("/search?q=fast", LoopbackHttpServer::Answer(kVodafone));
    int olderAnswers = 0;
    // No event loop runs between this call and the next search, so the older one is still open
    // when the newer takes its place.
    search_.Find("slow", [&](ShareSearch::Result) { ++olderAnswers; });
    const auto found = Ask(search_, "fast");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->found.size(), 2u);
    // Past the time limit the older request would have had its answer.
    QEventLoop wait;
    // 1800 ms outlasts the limit of 1500 ms, so a request still alive would report its timeout
    // within the wait.
    QTimer::singleShot(1800, &wait, &QEventLoop::quit);
    wait.exec();
    // The older callback is dropped altogether; it does not even hear of a failure.
    EXPECT_EQ(olderAnswers, 0);
}

TEST_F(QtShareSearchTest, CancelEndsTheSearchWithoutAnAnswer) {
    server_.On("/search", server_.Dribble(100));
    int answers = 0;
    search_.Find("slow", [&](ShareSearch::Result) { ++answers; });
    // Cancelled before the event loop has run at all, so the request has had no chance to finish.
    search_.Cancel();
    QEventLoop wait;
    QTimer::singleShot(1800, &wait, &QEventLoop::quit);
    wait.exec();
    // Cancelling is not reported as a failure: the caller who cancels must not wait for the
    // callback.
    EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace quotelark
