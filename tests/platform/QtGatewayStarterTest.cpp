// Starting the local quote gateway with QProcess: the build's own gateway, on loopback ports.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "platform/qt/QtGatewayStarter.h"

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

// Whether the port is free again within a few seconds.
bool FreedSoon(QtGatewayStarter& probe, int port) {
    QElapsedTimer waited;
    waited.start();
    while (probe.Listening("127.0.0.1", port)) {
        if (waited.elapsed() > 10000) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST_F(QtGatewayStarterTest, StartsTheGatewayThatListensAndEndsItWhenItsInputCloses) {
    QtGatewayStarter probe(BinFolder());
    const int port = UnusedPort();
    ASSERT_FALSE(probe.Listening("127.0.0.1", port));
    {
        QtGatewayStarter starter(BinFolder());
        const GatewayStart start = starter.Start(port);
        ASSERT_TRUE(start.listening) << start.reason;
        EXPECT_TRUE(probe.Listening("127.0.0.1", port));
    }  // its input closes here
    EXPECT_TRUE(FreedSoon(probe, port));
}

TEST_F(QtGatewayStarterTest, AStartThatCannotWorkSaysWhy) {
    QTemporaryDir empty;
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const struct {
        std::string folder;
        int port;
        const char* reason;
    } cases[] = {
        {empty.path().toStdString() + "/", UnusedPort(), "no program "},
        {BinFolder(), holder.serverPort(), "held by another program"},
    };
    for (const auto& c : cases) {
        QtGatewayStarter starter(c.folder);
        const GatewayStart start = starter.Start(c.port);
        EXPECT_FALSE(start.listening) << c.reason;
        EXPECT_NE(start.reason.find(c.reason), std::string::npos) << start.reason;
    }
}

}  // namespace
}  // namespace quotelark
