#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "FloodServer.h"
#include "platform/qt/QtTransfer.h"

namespace quotelark {
namespace {

using testing::FloodServer;

// Far beyond the body cap; sent at loopback speed.
constexpr std::int64_t kFloodBytes = 400LL * 1024 * 1024;
constexpr long kPeakLimitKilobytes = 64 * 1024;

struct FloodCase {
    const char* name;
    FloodServer::Framing framing;
    bool bodyExpected;  // a false length under the cap ends the body where the length says
};

void PrintTo(const FloodCase& flood, std::ostream* out) { *out << flood.name; }

class TransferMemoryTest : public ::testing::TestWithParam<FloodCase> {};

// The transfer runs in a child process of its own, so that its peak resident memory is the
// transfer's alone: neither the server nor the test framework counts.
TEST_P(TransferMemoryTest, AFloodEndsTheRequestWithPeakMemoryBelow64MB) {
    FloodServer server(GetParam().framing, kFloodBytes);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QCoreApplication::applicationFilePath(),
                {"--fetch", QString::fromStdString(server.Url())});
    ASSERT_TRUE(probe.waitForFinished(5 * 60 * 1000));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().data();
    ASSERT_EQ(probe.exitCode(), 0);

    std::size_t bytes = 0;
    long peak = -1;
    const QByteArray output = probe.readAllStandardOutput();
    ASSERT_EQ(std::sscanf(output.constData(), "bytes %zu\npeak %ld", &bytes, &peak), 2)
        << output.data();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kPeakLimitKilobytes) << "peak resident memory in kB";
    if (GetParam().bodyExpected) {
        EXPECT_EQ(bytes, 1000000u);
    } else {
        EXPECT_EQ(bytes, 0u);
    }
    EXPECT_LT(server.Sent(), kFloodBytes) << "the server was not stopped";
}

INSTANTIATE_TEST_SUITE_P(
    Floods, TransferMemoryTest,
    ::testing::Values(FloodCase{"NoLength", FloodServer::Framing::NoLength, false},
                      FloodCase{"Chunked", FloodServer::Framing::Chunked, false},
                      FloodCase{"FalseLength", FloodServer::Framing::FalseLength, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quotelark
