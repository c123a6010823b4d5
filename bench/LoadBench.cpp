// The load's share updates against the local quote server, beside the same requests made one
// after the other by a minimal HTTP client: the program's own cost on top of the network.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <string>
#include <thread>
#include <vector>

#include "PriceModel.h"
#include "QuoteServer.h"
#include "charts/ChartDownload.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtLocale.h"
#include "platform/qt/QtTransfer.h"
#include "quotes/ShareUpdater.h"

namespace quotelark {
namespace {

constexpr int kShares = 20;
const std::string kYearSuffix = "&C1=1&D4=1&E1=1";

// The quote server in this process, on a free loopback port, prices frozen.
class LocalServer {
  public:
    LocalServer() {
        quoteserver::InstallRoutes(server_, model_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

  private:
    quoteserver::PriceModel model_{true, 30};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

LocalServer& Server() {
    static LocalServer server;
    return server;
}

std::string Code(int i) { return "S" + std::to_string(i); }

class NoDisplay : public StatusDisplay {
  public:
    void LoadStatusIcon(const std::string&) override {}
    void SetTrayStatus(int, const std::string&) override {}
};

class AlwaysOnline : public ConnectionState {
  public:
    std::uint32_t QueryFlags() override { return kConnectionLan; }
};

// Chart files go into a folder of the benchmark's own.
class BenchFiles : public QtFileSystem {
  public:
    std::string TempFolder() override { return folder_.path().toStdString() + "/"; }

  private:
    QTemporaryDir folder_;
};

// The load's updates of twenty shares, one after the other, through the transfer given.
void RunLoads(benchmark::State& bench, Transfer& transfer) {
    const std::string address = "http://127.0.0.1:" + std::to_string(Server().Port());
    SharedState state;
    state.ChartPeriod = 3;
    AlwaysOnline connection;
    NoDisplay display;
    BenchFiles files;
    QtClock clock;
    QtLocale locale;
    ChartDownloader charts(state, transfer, files, address);
    QtDiagnostics diagnostics;
    ShareUpdater updater(state, connection, transfer, display, charts, clock, locale, address,
                         diagnostics);
    std::string priceBox;
    for (auto _ : bench) {
        std::vector<std::string> lstshares;
        for (int i = 0; i < kShares; ++i) lstshares.push_back(Code(i) + ",,,5,GB,0");
        for (int i = 0; i < kShares; ++i) {
            updater.UpdateShare(static_cast<std::int16_t>(i), lstshares, priceBox);
        }
        if (lstshares.back() == Code(kShares - 1) + ",,,5,GB,0") {
            bench.SkipWithError("the shares were not updated");
        }
    }
}

void BM_LoadTwentyShares(benchmark::State& bench) {
    QtTransfer transfer;
    RunLoads(bench, transfer);
}
BENCHMARK(BM_LoadTwentyShares)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FortyPlainRequests(benchmark::State& bench) {
    httplib::Client client("127.0.0.1", Server().Port());
    for (auto _ : bench) {
        for (int i = 0; i < kShares; ++i) {
            auto page = client.Get("/investor/quotes/quotes.asp?Symbol=GB%3A" + Code(i));
            auto chart = client.Get("/scripts/chrtsrv.dll?Symbol=GB%3A" + Code(i) + kYearSuffix);
            if (!page || !chart) bench.SkipWithError("a request failed");
        }
    }
}
BENCHMARK(BM_FortyPlainRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same forty requests through the program's transfer alone, to show where the time goes.
void BM_FortyQtRequests(benchmark::State& bench) {
    const std::string address = "http://127.0.0.1:" + std::to_string(Server().Port());
    QtTransfer transfer;
    for (auto _ : bench) {
        for (int i = 0; i < kShares; ++i) {
            transfer.FetchText(address + "/investor/quotes/quotes.asp?Symbol=GB%3A" + Code(i));
            transfer.FetchBytes(address + "/scripts/chrtsrv.dll?Symbol=GB%3A" + Code(i) +
                                kYearSuffix);
        }
    }
}
BENCHMARK(BM_FortyQtRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

// Serves one share's page and chart, fetched once, for every request: what is left of an update
// then is the program's own work.
class CannedTransfer : public Transfer {
  public:
    explicit CannedTransfer(Transfer& real, const std::string& address) {
        page_ = real.FetchText(address + "/investor/quotes/quotes.asp?Symbol=GB%3AS0");
        chart_ = real.FetchBytes(address + "/scripts/chrtsrv.dll?Symbol=GB%3AS0" + kYearSuffix);
    }
    std::string FetchText(const std::string&) override { return page_; }
    std::vector<std::uint8_t> FetchBytes(const std::string&) override { return chart_; }

  private:
    std::string page_;
    std::vector<std::uint8_t> chart_;
};

void BM_LoadTwentySharesFromMemory(benchmark::State& bench) {
    QtTransfer real;
    CannedTransfer transfer(real, "http://127.0.0.1:" + std::to_string(Server().Port()));
    RunLoads(bench, transfer);
}
BENCHMARK(BM_LoadTwentySharesFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quotelark

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
