// SPDX-License-Identifier: GPL-3.0-or-later
// The load's share updates against the local quote server, beside the same requests made one
// after the other by a minimal HTTP client: the program's own cost on top of the network.
// Two figures are what a user feels, each measured side by side with the minimal client in the
// same iterations: the time the transfer adds to one request on loopback, and the load of 20
// shares from a server that answers after 20 ms, as a real quote server some way off does.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LocalService.h"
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

// The quote server in this process, on a free loopback port, prices frozen. It may wait a
// while before each answer.
class LocalServer {
  public:
    explicit LocalServer(std::chrono::milliseconds delay = {}) {
        quoteserver::InstallRoutes(server_, model_);
        if (delay.count() > 0) {
            server_.AddPreRouting(
                [delay](const quoteserver::HttpRequest&, quoteserver::HttpResponse&) {
                    std::this_thread::sleep_for(delay);
                    return false;
                });
        }
        port_ = server_.BindToAnyPort("127.0.0.1");
        thread_ = std::thread([this] { server_.ListenAfterBind(); });
        while (!server_.IsRunning()) std::this_thread::yield();
    }
    ~LocalServer() {
        server_.Stop();
        thread_.join();
    }
    int Port() const { return port_; }

  private:
    quoteserver::PriceModel model_{true, 30};
    quoteserver::LocalServer server_;
    int port_ = 0;
    std::thread thread_;
};

LocalServer& Server() {
    static LocalServer server;
    return server;
}

// A server as far off as a real quote server: every answer comes 20 ms after the request.
LocalServer& DistantServer() {
    static LocalServer server(std::chrono::milliseconds(20));
    return server;
}

std::string AddressOf(LocalServer& server) {
    return "http://127.0.0.1:" + std::to_string(server.Port());
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::string Code(int i) { return "S" + std::to_string(i); }

class NoDisplay : public StatusDisplay {
  public:
    void SetTrayStatus(int, const ShareStatus&) override {}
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
class Load {
  public:
    Load(Transfer& transfer, const std::string& address)
        : charts_(state_, transfer, files_, address),
          updater_(state_, connection_, transfer, display_, charts_, clock_, locale_, address,
                   diagnostics_) {
        state_.ChartPeriod = 3;
    }

    // False when the shares were not updated.
    bool Run() {
        std::vector<ShareEntry> lstshares;
        for (int i = 0; i < kShares; ++i) lstshares.emplace_back(Code(i) + ",,,5,GB,0");
        for (int i = 0; i < kShares; ++i) {
            updater_.UpdateShare(static_cast<std::int16_t>(i), lstshares, priceBox_);
        }
        return lstshares.back().Text() != Code(kShares - 1) + ",,,5,GB,0";
    }

  private:
    SharedState state_;
    AlwaysOnline connection_;
    NoDisplay display_;
    BenchFiles files_;
    QtClock clock_;
    QtLocale locale_;
    QtDiagnostics diagnostics_;
    ChartDownloader charts_;
    ShareUpdater updater_;
    std::string priceBox_;
};

void RunLoads(benchmark::State& bench, Transfer& transfer) {
    Load load(transfer, AddressOf(Server()));
    for (auto _ : bench) {
        if (!load.Run()) bench.SkipWithError("the shares were not updated");
    }
}

// The forty requests of a load, made one after the other by a minimal client.
bool FortyPlainRequests(httplib::Client& client) {
    bool ok = true;
    for (int i = 0; i < kShares; ++i) {
        auto page = client.Get("/investor/quotes/quotes.asp?Symbol=GB%3A" + Code(i));
        auto chart = client.Get("/scripts/chrtsrv.dll?Symbol=GB%3A" + Code(i) + kYearSuffix);
        ok = ok && page && chart;
    }
    return ok;
}

void BM_LoadTwentyShares(benchmark::State& bench) {
    QtTransfer transfer;
    RunLoads(bench, transfer);
}
BENCHMARK(BM_LoadTwentyShares)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FortyPlainRequests(benchmark::State& bench) {
    httplib::Client client("127.0.0.1", Server().Port());
    for (auto _ : bench) {
        if (!FortyPlainRequests(client)) bench.SkipWithError("a request failed");
    }
}
BENCHMARK(BM_FortyPlainRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same forty requests through the program's transfer alone, to show where the time goes.
void BM_FortyQtRequests(benchmark::State& bench) {
    const std::string address = AddressOf(Server());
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

// The time the transfer adds to one request on loopback: each iteration makes a load's forty
// requests with the minimal client and then through the transfer, and the counters give the
// time per request of each and the difference.
void BM_TransferAddedPerRequest(benchmark::State& bench) {
    const std::string address = AddressOf(Server());
    httplib::Client client("127.0.0.1", Server().Port());
    QtTransfer transfer;
    double plain = 0;
    double program = 0;
    for (auto _ : bench) {
        auto start = std::chrono::steady_clock::now();
        if (!FortyPlainRequests(client)) bench.SkipWithError("a request failed");
        plain += MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kShares; ++i) {
            transfer.FetchText(address + "/investor/quotes/quotes.asp?Symbol=GB%3A" + Code(i));
            transfer.FetchBytes(address + "/scripts/chrtsrv.dll?Symbol=GB%3A" + Code(i) +
                                kYearSuffix);
        }
        program += MillisecondsSince(start);
    }
    const double requests = 2.0 * kShares * static_cast<double>(bench.iterations());
    bench.counters["plain_ms"] = plain / requests;
    bench.counters["transfer_ms"] = program / requests;
    bench.counters["added_ms"] = (program - plain) / requests;
}
BENCHMARK(BM_TransferAddedPerRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(25);

// The load of twenty shares from a server that answers after 20 ms, beside the minimal client
// making the same forty requests to the same server, in turns.
void BM_LoadTwentySharesFrom20msServer(benchmark::State& bench) {
    httplib::Client client("127.0.0.1", DistantServer().Port());
    QtTransfer transfer;
    Load load(transfer, AddressOf(DistantServer()));
    double plain = 0;
    double program = 0;
    for (auto _ : bench) {
        auto start = std::chrono::steady_clock::now();
        if (!FortyPlainRequests(client)) bench.SkipWithError("a request failed");
        plain += MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        if (!load.Run()) bench.SkipWithError("the shares were not updated");
        program += MillisecondsSince(start);
    }
    const double loads = static_cast<double>(bench.iterations());
    bench.counters["plain_ms"] = plain / loads;
    bench.counters["load_ms"] = program / loads;
    bench.counters["ratio"] = program / plain;
}
BENCHMARK(BM_LoadTwentySharesFrom20msServer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// Serves one share's page and chart, fetched once, for every request: what is left of an update
// then is the program's own work.
class CannedTransfer : public Transfer {
  public:
    explicit CannedTransfer(Transfer& real, const std::string& address) {
        page_ = real.FetchText(address + "/investor/quotes/quotes.asp?Symbol=GB%3AS0");
        chart_ = real.FetchBytes(address + "/scripts/chrtsrv.dll?Symbol=GB%3AS0" + kYearSuffix);
    }
    TextAnswer FetchText(const std::string&) override { return page_; }
    ByteAnswer FetchBytes(const std::string&) override { return chart_; }

  private:
    TextAnswer page_;
    ByteAnswer chart_;
};

void BM_LoadTwentySharesFromMemory(benchmark::State& bench) {
    QtTransfer real;
    CannedTransfer transfer(real, AddressOf(Server()));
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
