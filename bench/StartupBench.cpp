// SPDX-License-Identifier: GPL-3.0-or-later
// From the program's start to its first live tip, against a fake of the public sources on
// loopback: with the gateway started by the program itself, beside a gateway already running.
// Both start a fresh program (and a fresh gateway) on the end-to-end tests' private desktop; the
// difference is what the program's own start of the gateway adds.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>

#include "DesktopSession.h"
#include "FakeLiveSource.h"

namespace quotelark::e2e {
namespace {

testing::FakeLiveSource& Fake() {
    static testing::FakeLiveSource fake;
    return fake;
}

QMap<QString, QString> FakeSources() {
    return {{"QUOTELARK_YAHOO_BASE", QString::fromStdString(Fake().Base())},
            {"QUOTELARK_COOKIE_BASE", QString::fromStdString(Fake().CookieBase())},
            {"QUOTELARK_NASDAQ_BASE", QString::fromStdString(Fake().NasdaqBase())}};
}

int UnusedPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// One start: the time from the program's start to the tip with the fake's price.
void Measure(benchmark::State& bench, bool gatewayRunning) {
    for (auto _ : bench) {
        DesktopSession session;
        ProgramOptions options;
        options.shareList = "AAPL,,,999,US,0\r\n";
        options.environment = FakeSources();
        bool ready = session.Ready();
        if (ready && gatewayRunning) {
            const auto sources = FakeSources();
            ready =
                session.StartQuoteServer({"--live", "--yahoo-base", sources["QUOTELARK_YAHOO_BASE"],
                                          "--cookie-base", sources["QUOTELARK_COOKIE_BASE"],
                                          "--nasdaq-base", sources["QUOTELARK_NASDAQ_BASE"]});
        } else if (ready) {
            const int port = UnusedPort();
            options.withGateway = true;
            options.settings = QStringLiteral(
                                   "[Addresses]\nQuoteServerAddress=http://127.0.0.1:%1\n"
                                   "ChartServerAddress=http://127.0.0.1:%1\n"
                                   "UpdateSiteAddress=127.0.0.1:%1\n")
                                   .arg(port)
                                   .toUtf8();
        }
        QElapsedTimer sinceStart;
        sinceStart.start();
        if (!ready || !session.StartProgram(options)) {
            bench.SkipWithError(session.Error().toStdString().c_str());
            return;
        }
        const bool shown = session.WaitFor(
            [&] {
                return session.ItemCount() == 1 &&
                       session.Tip(0).startsWith("231.40 - (AAPL) - Updated ");
            },
            std::chrono::seconds(60));
        const double seconds = sinceStart.nsecsElapsed() / 1e9;
        if (!shown) {
            bench.SkipWithError("no live tip");
            return;
        }
        bench.SetIterationTime(seconds);
    }
}

void BM_FirstLiveTipGatewayStartedByProgram(benchmark::State& bench) { Measure(bench, false); }
void BM_FirstLiveTipGatewayAlreadyRunning(benchmark::State& bench) { Measure(bench, true); }

BENCHMARK(BM_FirstLiveTipGatewayStartedByProgram)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLiveTipGatewayAlreadyRunning)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quotelark::e2e
