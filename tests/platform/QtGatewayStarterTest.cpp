// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the local quote gateway with QProcess: the build's own gateway, on loopback ports.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "common/ProgramFiles.h"
#include "platform/qt/QtGatewayStarter.h"
#include "platform/qt/QtPaths.h"

namespace quotelark {
namespace {

std::string BinFolder() { return qEnvironmentVariable("QUOTELARK_BIN_DIR").toStdString() + "/"; }

int UnusedPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The gateways started here take the test's environment: their sources are a closed loopback
// port, though nothing here asks them for a price.
class QtGatewayStarterTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(UnusedPort());
        for (const char* name :
             {"QUOTELARK_YAHOO_BASE", "QUOTELARK_COOKIE_BASE", "QUOTELARK_NASDAQ_BASE"}) {
            qputenv(name, nowhere);
        }
    }
};

// A start ends as soon as the gateway has printed its port or has ended; the program's 5 s are
// only for a loaded machine's sake here, so the tests wait far longer before they give up.
constexpr std::chrono::seconds kStartWait{60};

// Whether the port is free again: polled until it is, and given up on only after a time far
// beyond any real wait.
bool FreedSoon(QtGatewayStarter& probe, int port) {
    QElapsedTimer waited;
    waited.start();
    while (probe.Listening("127.0.0.1", port)) {
        if (waited.elapsed() > 60000) return false;
        QThread::msleep(20);
    }
    return true;
}

// The gateway's home page (it answers only requests that name it with its port).
QByteArray HomePage(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(10000)) return {};
    socket.write("GET / HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    QByteArray page;
    while (socket.waitForReadyRead(10000)) page += socket.readAll();
    return page + socket.readAll();
}

TEST_F(QtGatewayStarterTest, StartsTheGatewayInItsModeAndEndsItWhenItsInputCloses) {
    for (const GatewayMode mode : {GatewayMode::Live, GatewayMode::Simulated}) {
        const bool live = mode == GatewayMode::Live;
        SCOPED_TRACE(live ? "live" : "simulated");
        QtGatewayStarter probe(BinFolder());
        const int port = UnusedPort();
        ASSERT_FALSE(probe.Listening("127.0.0.1", port));
        {
            QtGatewayStarter starter(BinFolder(), kStartWait);
            const GatewayStart start = starter.Start(port, mode);
            ASSERT_TRUE(start.listening) << start.reason;
            EXPECT_TRUE(probe.Listening("127.0.0.1", port));
            // The home page names live mode; the simulation's does not.
            const QByteArray page = HomePage(port);
            ASSERT_TRUE(page.startsWith("HTTP/1.")) << page.toStdString();
            EXPECT_EQ(page.contains("live mode"), live) << page.toStdString();
        }  // its input closes here
        EXPECT_TRUE(FreedSoon(probe, port));
    }
}

TEST_F(QtGatewayStarterTest, AStartThatCannotWorkSaysWhy) {
    QTemporaryDir empty;
    // A port held by a socket that accepts nothing: nothing listens, and no gateway can. The
    // socket does not share its address (no SO_REUSEADDR on Unix, exclusive on Windows).
    QTcpSocket held;
    ASSERT_TRUE(held.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const struct {
        std::string folder;
        int port;
        const char* reason;
    } cases[] = {
        {empty.path().toStdString() + "/", UnusedPort(), "no program "},
        {BinFolder(), held.localPort(), "held by another program"},
    };
    for (const auto& c : cases) {
        QtGatewayStarter starter(c.folder, kStartWait);
        const GatewayStart start = starter.Start(c.port, GatewayMode::Live);
        EXPECT_FALSE(start.listening) << c.reason;
        EXPECT_NE(start.reason.find(c.reason), std::string::npos) << start.reason;
    }
}

// The helper programs are found beside the program under the system's names for programs.
TEST(QtPathsHelperTest, HelperProgramsAreFoundBesideTheProgram) {
    ProgramPaths paths;
    paths.programFolder = BinFolder();
    for (const char* helper : {kGatewayProgram, kSplashHelper}) {
        const QString file = QString::fromStdString(HelperProgramFile(paths, helper));
        EXPECT_TRUE(QFileInfo(file).isExecutable()) << file.toStdString();
    }
}

}  // namespace
}  // namespace quotelark
