/*
 * Runs the share search against a small HTTP server on the loopback address and checks the request
 * it sends, how it reads the JSON answer and when it answers at all. Find reports through a
 * callback, so Ask turns it into a plain call by running an event loop until the callback comes. A
 * search left to run answers, with an empty list for anything it cannot use, while one that is
 * replaced or cancelled stays silent. A route has to be set on the server before the search that
 * asks for it.
 */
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

// Two good results. Their symbol and type have no place in a suggestion, so the expected values
// name four fields each.
const QByteArray kVodafone =
    R"({"query":"Vodafone","results":[{"code":"VOD","country":"GB","symbol":"VOD.L",)"
    R"("name":"Vodafone Group Public Limited Company","exchange":"LSE","type":"EQUITY"},)"
    R"({"code":"VODI","country":"DE","symbol":"VODI.DE","name":"Vodafone Group plc",)"
    R"("exchange":"GER","type":"EQUITY"}]})";

// Runs the event loop until the search has answered; nothing when it never did (the guard is
// far beyond any time limit here, so it only ends a test that has failed).
std::optional<std::vector<ShareSuggestion>> Ask(ShareSearch& search, const std::string& text) {
    // Empty means that no answer came, which differs from an answer with an empty list; callers
    // check the two separately.
    std::optional<std::vector<ShareSuggestion>> answer;
    QEventLoop loop;
    search.Find(text, [&](std::vector<ShareSuggestion> found) {
        answer = std::move(found);
        loop.quit();
    });
    // Bound to the loop, so the guard goes away with it when the answer comes first.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // The callback may already have run inside Find. Its quit() then came before exec() and is
    // lost, so entering the loop would wait for the guard.
    if (!answer) loop.exec();
    return answer;
}

class QtShareSearchTest : public ::testing::Test {
  protected:
    LoopbackHttpServer server_;
    // Built after server_, whose address it needs; members are built in the order they are
    // written. The slow cases run into the 1500 ms limit.
    QtShareSearch search_{server_.Base().toStdString(), 1500ms};
};

TEST_F(QtShareSearchTest, AsksTheSearchRouteWithTheTextEncodedAndReadsTheResults) {
    server_.On("/search", LoopbackHttpServer::Answer(kVodafone, "200 OK",
                                                     "Content-Type: application/json\r\n"));
    // Left as they are, the "&" would start a new parameter and the "+" could be read as a blank.
    // They travel as %26 and %2B, and the blanks as %20.
    const auto found = Ask(search_, "Vodafone & co+1");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (std::vector<ShareSuggestion>{
                          {"VOD", "GB", "Vodafone Group Public Limited Company", "LSE"},
                          {"VODI", "DE", "Vodafone Group plc", "GER"}}));
    ASSERT_EQ(server_.RequestLines().size(), 1u);
    EXPECT_EQ(server_.RequestLines()[0], "GET /search?q=Vodafone%20%26%20co%2B1 HTTP/1.1");
}

TEST_F(QtShareSearchTest, EveryOtherAnswerGivesNoSuggestions) {
    const QByteArray tooLong = R"({"results":[{"code":")" + QByteArray(300 * 1024, 'A') + R"("}]})";
    // Each case must end in an answer, not in silence. The body of "bad query" is a good one, so
    // there the status alone makes the list empty.
    const struct {
        const char* what;
        LoopbackHttpServer::Handler handler;
    } cases[] = {
        {"bad gateway", LoopbackHttpServer::Answer(R"({"error":"upstream"})", "502 Bad Gateway")},
        {"busy", LoopbackHttpServer::Answer(R"({"error":"busy"})", "429 Too Many Requests")},
        {"refused host", LoopbackHttpServer::Answer("forbidden", "403 Forbidden")},
        {"bad query", LoopbackHttpServer::Answer(kVodafone, "400 Bad Request")},
        {"not JSON", LoopbackHttpServer::Answer("<html>VOD</html>")},
        {"no results", LoopbackHttpServer::Answer(R"({"query":"x","results":[]})")},
        {"results not a list", LoopbackHttpServer::Answer(R"({"results":{"code":"VOD"}})")},
        {"no country", LoopbackHttpServer::Answer(R"({"results":[{"code":"VOD"}]})")},
        {"over the cap", LoopbackHttpServer::Answer(tooLong)},
        {"too slow", server_.Dribble(200)},
    };
    for (const auto& c : cases) {
        // The route gets a new handler for each case while the search object stays the same, so a
        // failed search must leave it fit for the next.
        server_.On("/search", c.handler);
        const auto found = Ask(search_, "vod");
        ASSERT_TRUE(found) << c.what;
        EXPECT_TRUE(found->empty()) << c.what;
    }
}

TEST_F(QtShareSearchTest, AtMostTenResultsInTheirOrder) {
    QByteArray body = R"({"query":"l","results":[)";
    // Makes L0 to L11, with a comma before each but the first. L10 and L11 are past the limit of
    // ten and must be dropped from the end.
    for (int i = 0; i < 12; ++i)
        body += (i ? "," : "") + QByteArray(R"({"code":"L)") + QByteArray::number(i) +
                R"(","country":"GB","name":"n","exchange":"LSE"})";
    server_.On("/search", LoopbackHttpServer::Answer(body + "]}"));
    const auto found = Ask(search_, "l");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 10u);
    EXPECT_EQ(found->front().code, "L0");
    EXPECT_EQ(found->back().code, "L9");
}

TEST_F(QtShareSearchTest, NoGatewayGivesNoSuggestions) {
    // Port 0 lets the system pick a free port. It has to be read while the server listens; after
    // close() nobody answers there and the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string address = "http://127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    QtShareSearch nowhere(address, 1500ms);
    const auto found = Ask(nowhere, "lark");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());

    // An address that cannot be used must still lead to an answer, or the caller would wait for
    // good.
    QtShareSearch noAddress("not an address", 1500ms);
    const auto none = Ask(noAddress, "lark");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(QtShareSearchTest, ANewerSearchEndsTheOlderWhoseAnswerNeverComes) {
    // The routes include the query, so each of the two searches meets its own handler on the same
    // server.
    server_.On("/search?q=slow", server_.Dribble(100));
    server_.On("/search?q=fast", LoopbackHttpServer::Answer(kVodafone));
    int olderAnswers = 0;
    // No event loop runs between this Find and the next, so the older search is still waiting when
    // the newer one replaces it.
    search_.Find("slow", [&](std::vector<ShareSuggestion>) { ++olderAnswers; });
    const auto found = Ask(search_, "fast");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 2u);
    // Past the time limit the older request would have had its answer.
    QEventLoop wait;
    // The limit of search_ is 1500 ms, so 1800 ms leaves 300 ms for a late answer to show itself.
    QTimer::singleShot(1800, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(olderAnswers, 0);
}

TEST_F(QtShareSearchTest, CancelEndsTheSearchWithoutAnAnswer) {
    server_.On("/search", server_.Dribble(100));
    int answers = 0;
    search_.Find("slow", [&](std::vector<ShareSuggestion>) { ++answers; });
    // After this the callback must not be called, not even with an empty list. The wait below
    // outlasts the 1500 ms limit to show that the limit does not bring it back.
    search_.Cancel();
    QEventLoop wait;
    QTimer::singleShot(1800, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace quotelark
