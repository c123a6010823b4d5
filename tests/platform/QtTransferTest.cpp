// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTransfer.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTimer>

#include <cstdio>

#include "LogCapture.h"
#include "LoopbackHttpServer.h"

namespace quotelark {
namespace {

using testing::LoopbackHttpServer;
using namespace std::chrono_literals;
using F = TransferFailure;

// Checks blocking HTTP fetches against a server on the loopback interface. A test first registers
// its answers on server_, then calls FetchText or FetchBytes and compares body, failure, status,
// headers or log with what was sent. A fetch keeps events running while it waits, so handlers in
// the test's own thread can answer it. Framing, failure and wire cases are parameter tables that
// share one fixture, whose transfer has this small body cap and the long time limit.
constexpr qint64 kSmallCap = 1000;

// Sends these bytes, whatever was asked, and closes the connection.
LoopbackHttpServer::Handler Sends(const QByteArray& bytes) {
    // The bytes are captured by value because the handler runs after Sends has returned, and may
    // run more than once: the failure test fetches each address twice. disconnectFromHost waits
    // until pending data is written, so the whole text goes out before the close.
    return [bytes](QTcpSocket& socket, const QByteArray&) {
        socket.write(bytes);
        socket.disconnectFromHost();
    };
}
// Every request here ends by an event of its own (an answer, a refusal, the cap) within
// milliseconds; the time limit is only a safety net, far off so that a loaded machine never
// turns one of them into a time limit. Only the server that never stops sending meets the short
// limit.
constexpr auto kSafetyLimit = 60s;
// The case that meets this limit fetches twice, so it takes about 2 x 1500 ms = 3 s.
constexpr auto kShortLimit = 1500ms;

class QtTransferTest : public ::testing::Test {
  protected:
    QtTransferTest() : transfer_(kSafetyLimit, kSmallCap) {}

    // Goes by the length of the array, so zero bytes inside the body are kept.
    static std::string Text(const QByteArray& bytes) { return bytes.toStdString(); }

    // Declared before transfer_, so the server is destroyed after the transfer that talks to it.
    LoopbackHttpServer server_;
    QtTransfer transfer_;
};

TEST_F(QtTransferTest, GivesTheBodyExactlyAsTextAndAsBytes) {
    // The length 26 is given because a plain C string would end at the zero byte after "price".
    // The bytes FF and FE are not valid UTF-8, so a detour through decoded text would change them
    // and fail the comparison.
    const QByteArray body("price\0<b>12,50</b>\r\n\xFF\xFE end", 26);
    server_.On("/page", LoopbackHttpServer::Answer(body));

    const TextAnswer text = transfer_.FetchText(server_.Url("/page"));
    EXPECT_EQ(text.body, Text(body));
    EXPECT_EQ(text.failure, TransferFailure::None);
    EXPECT_EQ(text.status, 200);
    const ByteAnswer bytes = transfer_.FetchBytes(server_.Url("/page"));
    EXPECT_EQ(std::string(bytes.body.begin(), bytes.body.end()), Text(body));
    EXPECT_EQ(bytes.failure, TransferFailure::None);
}

TEST_F(QtTransferTest, UsesTheBodyOfAnErrorPageTooAndTellsItsStatus) {
    // An error status does not discard the body. A caller has to look at failure, not at whether
    // the body is empty, to tell an error page from a good answer; the second case shows that the
    // status is also given when there is no body.
    server_.On("/gone", LoopbackHttpServer::Answer("not here", "404 Not Found"));
    server_.On("/down", LoopbackHttpServer::Answer("", "503 Service Unavailable"));
    const TextAnswer gone = transfer_.FetchText(server_.Url("/gone"));
    EXPECT_EQ(gone.body, "not here");
    EXPECT_EQ(gone.failure, TransferFailure::HttpStatus);
    EXPECT_EQ(gone.status, 404);
    const ByteAnswer down = transfer_.FetchBytes(server_.Url("/down"));
    EXPECT_TRUE(down.body.empty());
    EXPECT_EQ(down.failure, TransferFailure::HttpStatus);
    EXPECT_EQ(down.status, 503);
}

TEST_F(QtTransferTest, GivesTheHeadersOfTheAnswerTheBodyIsFromWhateverTheirCase) {
    server_.On("/old", LoopbackHttpServer::Answer(
                           "moved", "302 Found", "Location: /page\r\nX-Quotelark-Source: old\r\n"));
    // The header names come in mixed case, one value has blanks around it, and one name comes
    // twice. The checks below want the blanks gone, the %3A left undecoded and the first of the
    // two values.
    server_.On("/page", LoopbackHttpServer::Answer(
                            "price", "200 OK",
                            "x-quotelark-source: yahoo\r\nX-QUOTELARK-ASKED:  GB%3AVOD \r\n"
                            "X-Quotelark-Source: second\r\n"));
    // The text fetch goes through the redirect and the byte fetch straight to the page, yet both
    // must show the same headers. The list holds its own header objects, since both answers are
    // temporaries.
    for (const ResponseHeaders& headers : {transfer_.FetchText(server_.Url("/old")).headers,
                                           transfer_.FetchBytes(server_.Url("/page")).headers}) {
        EXPECT_EQ(headers.Find("X-Quotelark-Source"), "yahoo");
        EXPECT_EQ(headers.Find("x-quotelark-asked"), "GB%3AVOD");
        EXPECT_EQ(headers.Find("content-length"), "5");
        // Location was sent only with the 302, so finding it would mean that headers of the
        // redirect had leaked into the final answer.
        EXPECT_EQ(headers.Find("Location"), std::nullopt);
        // The start of a name is not a match for the whole name.
        EXPECT_EQ(headers.Find("X-Quotelark"), std::nullopt);
    }
}

TEST_F(QtTransferTest, FollowsAFewRedirectsWithinTheWeb) {
    // The first redirect gives a full address, the second only a path, which has to be resolved
    // against the address that sent it.
    server_.On("/old", LoopbackHttpServer::Redirect(server_.Base() + "/older"));
    server_.On("/older", LoopbackHttpServer::Redirect("/new"));
    server_.On("/new", LoopbackHttpServer::Answer("moved here"));
    EXPECT_EQ(transfer_.FetchText(server_.Url("/old")).body, "moved here");
}

struct FramingCase {
    const char* name;
    QByteArray answer;  // all the server sends before it closes the connection
};

// GoogleTest finds this function by its argument type and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const FramingCase& framing, std::ostream* out) { *out << framing.name; }

// The base fixture already derives from ::testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second copy of Test.
class QtTransferFramingTest : public QtTransferTest,
                              public ::testing::WithParamInterface<FramingCase> {};

TEST_P(QtTransferFramingTest, GivesTheBodyHoweverItsEndIsMarked) {
    server_.On("/framed", Sends(GetParam().answer));
    EXPECT_EQ(transfer_.FetchText(server_.Url("/framed")).body, "price 12,50");
}

// The body is 11 bytes in each row. With a length, bytes after the eleventh are dropped; with
// neither length nor chunks, the close marks the end. The chunked row adds up 6 bytes ("price ")
// and 5 bytes ("12,50"), and its chunk extension and trailer must not show up in the body. The
// interim 100 answer must be skipped, not taken for the result.
INSTANTIATE_TEST_SUITE_P(
    Framings, QtTransferFramingTest,
    ::testing::Values(
        FramingCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nprice 12,50"},
        FramingCase{"LengthWithMoreAfterIt",
                    "HTTP/1.1 200 OK\r\ncontent-length: 11\r\n\r\nprice 12,50 and more"},
        FramingCase{"Closed", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nprice 12,50"},
        FramingCase{"Chunked",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "6\r\nprice \r\n5;name=value\r\n12,50\r\n0\r\nX-Trailer: 1\r\n\r\n"},
        FramingCase{"AfterAnInterimAnswer",
                    "HTTP/1.1 100 Continue\r\n\r\n"
                    "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nprice 12,50"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtTransferTest, BodyOfExactlyTheCapArrives) {
    // 1000 bytes still arrive, while the failure cases refuse 1001; together they fix the cap as
    // inclusive.
    server_.On("/full", LoopbackHttpServer::Answer(QByteArray(kSmallCap, 'a')));
    EXPECT_EQ(transfer_.FetchBytes(server_.Url("/full")).body.size(), std::size_t(kSmallCap));
}

// "GET <address> failed: <reason>: <detail>; <HTTP n | no HTTP status>, <n> bytes received,
// <n> ms"
bool IsFailureLine(const std::string& line, const std::string& reason) {
    const auto failed = line.find(" failed: " + reason + ": ");
    // Searched from the end because the detail may hold "; " itself; the figures follow the last
    // one.
    const auto figures = line.rfind("; ");
    // rfind with position 0 can match only at the start of the line, so it tests for a prefix. The
    // last condition rejects a line whose only "; " lies before the reason.
    if (line.rfind("GET ", 0) != 0 || failed == std::string::npos || figures == std::string::npos ||
        figures < failed) {
        return false;
    }
    const std::string tail = line.substr(figures + 2);
    int status = 0;
    long bytes = 0;
    long ms = 0;
    int used = 0;
    // The %n stores how many characters were read and does not add to the count that sscanf
    // returns, hence 3 here and 2 below. For "HTTP 404, 8 bytes received, 3 ms" used becomes 32,
    // the full length of the text.
    const bool withStatus = std::sscanf(tail.c_str(), "HTTP %d, %ld bytes received, %ld ms%n",
                                        &status, &bytes, &ms, &used) == 3;
    const bool without =
        !withStatus && std::sscanf(tail.c_str(), "no HTTP status, %ld bytes received, %ld ms%n",
                                   &bytes, &ms, &used) == 2;
    // Comparing the length rejects text after "ms". If "ms" itself is absent, %n is not reached,
    // used stays 0 and the line fails too.
    return (withStatus || without) && static_cast<std::size_t>(used) == tail.size();
}

struct FailureCase {
    const char* name;
    const char* path;         // on the test server; a full address when it has a scheme
    const char* reason;       // the reason's first word in the log
    TransferFailure failure;  // what the answer says
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class QtTransferFailureTest : public QtTransferTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QtTransferFailureTest, YieldsEmptyTextAndNoBytesAndSaysWhy) {
    // Port 0 lets the system pick a free port. The probe closes at the end of the block, so this
    // test has nothing listening there when the fetch tries to connect.
    int closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    server_.On("/to-ftp", LoopbackHttpServer::Redirect("ftp://127.0.0.1/file"));
    server_.On("/to-file", LoopbackHttpServer::Redirect("file:///etc/hostname"));
    server_.On("/loop", LoopbackHttpServer::Redirect("/loop"));
    // One byte over the cap, with its length stated in the header; the next answer has the same
    // size but no length, so there the excess shows only as the bytes arrive.
    server_.On("/big", LoopbackHttpServer::Answer(QByteArray(kSmallCap + 1, 'b')));
    server_.On("/big-unannounced", Sends("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
                                         QByteArray(kSmallCap + 1, 'b')));
    server_.On("/slow", server_.Dribble(100));
    // Promises 50 bytes and sends 9 before the close.
    server_.On("/cut", Sends("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly part"));
    // The one chunk is complete, but the chunk of size 0 that ends a chunked body never comes, so
    // the body still counts as cut short.
    server_.On("/cut-chunks",
               Sends("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nonly part\r\n"));
    server_.On("/not-http", Sends("SSH-2.0-OpenSSH_9.2\r\n\r\n"));
    // "zz" is not a hexadecimal number, so no chunk size can be read. This counts as a bad answer,
    // not as a cut one.
    server_.On("/bad-chunk",
               Sends("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nprice\r\n"));
    // Refuses every TLS handshake: it answers the client's first message with a fatal
    // handshake_failure alert.
    QTcpServer refusesTls;
    ASSERT_TRUE(refusesTls.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&refusesTls, &QTcpServer::newConnection, [&refusesTls] {
        // One signal may stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket* socket = refusesTls.nextPendingConnection()) {
            socket->setParent(&refusesTls);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                // The length is given because the message contains a zero byte.
                socket->write(QByteArray("\x15\x03\x03\x00\x02\x02\x28", 7));
            });
        }
    });

    std::string url = GetParam().path;
    if (url.find(':') == std::string::npos) url = server_.Url(GetParam().path);
    const size_t at = url.find("CLOSED");
    if (at != std::string::npos) url.replace(at, 6, std::to_string(closedPort));
    const size_t tlsAt = url.find("NOTLS");
    if (tlsAt != std::string::npos) url.replace(tlsAt, 5, std::to_string(refusesTls.serverPort()));

    // Built here and not taken from the fixture because the time limit depends on the case. The
    // reason is made a std::string so that texts are compared, not pointers.
    QtTransfer transfer(std::string(GetParam().reason) == "time limit" ? kShortLimit : kSafetyLimit,
                        kSmallCap);
    // Set up right before the two fetches, which account for the two messages expected below.
    testing::LogCapture log;
    const TextAnswer text = transfer.FetchText(url);
    EXPECT_EQ(text.body, "");
    EXPECT_EQ(text.failure, GetParam().failure);
    const ByteAnswer bytes = transfer.FetchBytes(url);
    EXPECT_TRUE(bytes.body.empty());
    EXPECT_EQ(bytes.failure, GetParam().failure);

    // Each failure is one warning: the address, the reason, the status, the bytes, the time.
    ASSERT_EQ(log.Messages().size(), 2u);
    for (const auto& message : log.Messages()) {
        EXPECT_EQ(message.type, QtWarningMsg);
        EXPECT_EQ(message.category, "quotelark.transfer");
        EXPECT_TRUE(IsFailureLine(message.text, GetParam().reason)) << message.text;
    }
}

// The failures by what the answer says, each with the reason's first word in the log and the
// addresses that meet it (name, address).
std::vector<FailureCase> FailureCases() {
    // Two pairs of kinds share a log word: "connection" stands for Refused and ConnectionFailed,
    // "reset" for Cut and BadAnswer. Only the failure value tells those apart.
    const struct {
        TransferFailure failure;
        const char* reason;
        std::vector<std::pair<const char*, const char*>> addresses;
    } kinds[] = {
        {F::Refused, "connection", {{"RefusedConnection", "http://127.0.0.1:CLOSED/page"}}},
        {F::ConnectionFailed,
         "connection",
         {{"TlsHandshakeRefused", "https://127.0.0.1:NOTLS/page"}}},
        {F::BadScheme,
         "bad scheme",
         {{"OtherScheme", "ftp://127.0.0.1:CLOSED/page"},
          {"LocalFile", "file:///etc/hostname"},
          {"NoScheme", "127.0.0.1:CLOSED/page"},
          {"NoHost", "http:///page"}}},
        {F::RefusedRedirect,
         "refused redirect",
         {{"RedirectToFtp", "/to-ftp"},
          {"RedirectToFile", "/to-file"},
          {"EndlessRedirects", "/loop"}}},
        {F::OverCap,
         "cap",
         {{"AnnouncedBodyOverCap", "/big"}, {"BodyOverCap", "/big-unannounced"}}},
        // The server never stops sending: only the deadline ends this one.
        {F::TimedOut, "time limit", {{"ServerDribblesPastTheLimit", "/slow"}}},
        {F::Cut, "reset", {{"ConnectionCutShort", "/cut"}, {"ChunkedBodyCutShort", "/cut-chunks"}}},
        {F::BadAnswer,
         "reset",
         {{"NotAnHttpAnswer", "/not-http"}, {"UnreadableChunkSize", "/bad-chunk"}}},
    };
    // Makes one case of each address, so the four bad schemes become four cases with the same
    // reason and failure. Only pointers to string literals are copied, and these outlive the local
    // table.
    std::vector<FailureCase> cases;
    for (const auto& kind : kinds) {
        for (const auto& [name, address] : kind.addresses) {
            cases.push_back({name, address, kind.reason, kind.failure});
        }
    }
    return cases;
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Failures, QtTransferFailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct WireCase {
    const char* entry;      // the query as the share entry builds it
    const char* onTheWire;  // what the server receives
};

class QtTransferWireTest : public QtTransferTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(QtTransferWireTest, SendsTheAddressAsTheEntryHoldsIt) {
    server_.On("/q", LoopbackHttpServer::Answer("ok"));
    // The entry is appended after Url() has built the address, so whatever encoding is seen on the
    // wire was done by the transfer.
    ASSERT_EQ(transfer_.FetchText(server_.Url("/q?") + GetParam().entry).body, "ok");
    // Exactly one request must have gone out; this also guards the access to the first line below.
    ASSERT_EQ(server_.RequestLines().size(), 1u);
    EXPECT_EQ(server_.RequestLines()[0],
              QByteArray("GET /q?") + GetParam().onTheWire + " HTTP/1.1");
}

// Valid escapes are not escaped again: "US%3AIBM" does not become "US%253AIBM". A percent sign
// without two hex digits after it is itself escaped, so "100%" is sent as "100%25" and "%zz" as
// "%25zz". A bare "#" would start a fragment, which is not sent to a server, so it becomes "%23".
// Bytes outside ASCII are escaped one by one, even the lone E9 that is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Encoding, QtTransferWireTest,
    ::testing::Values(WireCase{"Symbol=US%3AIBM", "Symbol=US%3AIBM"},
                      // Escapes keep their meaning; their hex digits may come out in capitals.
                      WireCase{"Symbol=us%3aibm&p=1", "Symbol=us%3Aibm&p=1"},
                      WireCase{"Symbol=A+B/C:D@E!$'()*,;=~", "Symbol=A+B/C:D@E!$'()*,;=~"},
                      WireCase{"Symbol=BAD SHARE", "Symbol=BAD%20SHARE"},
                      WireCase{"Symbol=A#B", "Symbol=A%23B"},
                      WireCase{"Symbol=A\tB\x7F", "Symbol=A%09B%7F"},
                      WireCase{"Symbol=\xC3\xA9t\xE9", "Symbol=%C3%A9t%E9"},
                      WireCase{"Symbol=100%", "Symbol=100%25"},
                      WireCase{"Symbol=a|b{c}\"d<e>^`\\[]",
                               "Symbol=a%7Cb%7Bc%7D%22d%3Ce%3E%5E%60%5C[]"},
                      WireCase{"Symbol=%zz", "Symbol=%25zz"}));

TEST_F(QtTransferTest, EventsRunWhileARequestWaits) {
    server_.On("/late", [](QTcpSocket& socket, const QByteArray&) {
        // The socket is the timer's context, so the call is dropped if the socket is destroyed
        // first; the lambda holds a reference to it.
        QTimer::singleShot(300, &socket, [&socket] {
            socket.write(LoopbackHttpServer::Response("late"));
            socket.disconnectFromHost();
        });
    });
    bool tickedMeanwhile = false;
    // Due at 20 ms, while the answer is held back for 300 ms, so the flag can be set only if the
    // fetch lets the event loop run.
    QTimer::singleShot(20, [&] { tickedMeanwhile = true; });
    EXPECT_EQ(transfer_.FetchText(server_.Url("/late")).body, "late");
    EXPECT_TRUE(tickedMeanwhile);
}

}  // namespace
}  // namespace quotelark
