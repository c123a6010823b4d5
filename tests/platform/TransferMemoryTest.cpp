// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include "FloodServer.h"
#include "platform/qt/QtTransfer.h"

namespace quotelark {
namespace testing {
extern QStringList extraProbeArguments;
}  // namespace testing

namespace {

using testing::FloodServer;

// Far beyond the body cap; sent at loopback speed.
constexpr std::int64_t kFloodBytes = 400LL * 1024 * 1024;
// The body the transfer keeps is at most the cap; on top of it come the piece that passed the
// cap, what Qt has read ahead and the transfer's own small state: far less than half the cap.
constexpr long kHeldLimitBytes = QtTransfer::kDefaultBodyCap + QtTransfer::kDefaultBodyCap / 2;

struct FloodCase {
    const char* name;
    FloodServer::Framing framing;
    bool bodyExpected;  // a false length under the cap ends the body where the length says
};

void PrintTo(const FloodCase& flood, std::ostream* out) { *out << flood.name; }

class TransferMemoryTest : public ::testing::TestWithParam<FloodCase> {
  protected:
    // The transfer runs in a child process of its own, so that the heap it holds is the
    // transfer's alone: neither the server nor the test framework counts. The heap figure is the
    // allocator's count of bytes in use, which neither the machine's load nor the sanitizer
    // moves.
    void ExpectTheFloodBounded(const QStringList& probeArguments);
};

void TransferMemoryTest::ExpectTheFloodBounded(const QStringList& probeArguments) {
    FloodServer server(GetParam().framing, kFloodBytes);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QCoreApplication::applicationFilePath(),
                QStringList{"--fetch", QString::fromStdString(server.Url())} + probeArguments +
                    testing::extraProbeArguments);
    // Only a safety net: a probe ends within the transfer's time limit and a second.
    ASSERT_TRUE(probe.waitForFinished(5 * 60 * 1000));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().data();
    ASSERT_EQ(probe.exitCode(), 0);

    std::size_t bytes = 0;
    long held = -1;
    const QByteArray output = probe.readAllStandardOutput();
    ASSERT_EQ(std::sscanf(output.constData(), "bytes %zu\nheld %ld", &bytes, &held), 2)
        << output.data();
    RecordProperty("heap_held_bytes", std::to_string(held));
    EXPECT_GE(held, 0);
    EXPECT_LT(held, kHeldLimitBytes) << "heap bytes held by the transfer at its peak";
    if (GetParam().bodyExpected) {
        EXPECT_EQ(bytes, 1000000u);
    } else {
        EXPECT_EQ(bytes, 0u);
    }
    EXPECT_LT(server.Sent(), kFloodBytes) << "the server was not stopped";
}

TEST_P(TransferMemoryTest, AFloodEndsTheRequestHoldingNoMoreHeapThanTheCapAllows) {
    ExpectTheFloodBounded({});
}

// A starved user-interface thread takes nothing from the connection for a while: when the
// request has just been made, and again in the middle of the body. Whatever reads the connection
// meanwhile must stop at its small buffer, or the flood piles up before the thread can see the
// cap pass. The hold only sets the order of things; the bound does not depend on its length.
TEST_P(TransferMemoryTest, AFloodStaysBoundedWhileTheInterfaceThreadStandsStill) {
    ExpectTheFloodBounded({"--hold-interface", "1000"});
}

INSTANTIATE_TEST_SUITE_P(
    Floods, TransferMemoryTest,
    ::testing::Values(FloodCase{"NoLength", FloodServer::Framing::NoLength, false},
                      FloodCase{"Chunked", FloodServer::Framing::Chunked, false},
                      FloodCase{"FalseLength", FloodServer::Framing::FalseLength, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quotelark
