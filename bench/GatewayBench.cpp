// SPDX-License-Identifier: GPL-3.0-or-later
// The quote server in live mode, against a fake of the public sources on loopback: quote pages
// served from its cache beside the same requests to the simulated server, the upstream calls
// that a hundred clients asking for the same twenty shares cost, the upstream calls of twenty
// shares over a simulated weekday, and the program's resident memory with many shares kept.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CachingSource.h"
#include "FakeLiveAddresses.h"
#include "FakeLiveSource.h"
#include "FakeMarketSource.h"
#include "GatewayProcess.h"
#include "HttplibOnLoopback.h"
#include "HttpsClient.h"
#include "LiveSourceSet.h"
#include "LocalService.h"
#include "PriceModel.h"
#include "QuoteServer.h"
#include "SourceChooser.h"

namespace quotelark::quoteserver {
namespace {

constexpr int kShares = 20;

std::string PagePath(int i) {
    return "/investor/quotes/quotes.asp?Symbol=US%3APX" + std::to_string(i);
}

// A server on a free loopback port, run on a thread of its own, as the program runs it.
class Served {
  public:
    template <typename Install>
    explicit Served(Install install) {
        install(static_cast<Router&>(server_));
        port_ = server_.BindToAnyPort("127.0.0.1");
        thread_ = std::thread([this] { server_.ListenAfterBind(); });
        while (!server_.IsRunning()) std::this_thread::yield();
    }
    ~Served() {
        server_.Stop();
        thread_.join();
    }
    int Port() const { return port_; }

  private:
    LocalServer server_;
    int port_ = 0;
    std::thread thread_;
};

// The same routes on a plain httplib server, as the gateway served them before it had a service
// of its own: its pool of workers, no deadline on a request, its own head limits.
class PlainServed {
  public:
    template <typename Install>
    explicit PlainServed(Install install) {
        install(routes_);
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(100);
        server_.set_pre_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) {
                HttpRequest request;
                request.method = req.method;
                request.path = req.path;
                request.params.assign(req.params.begin(), req.params.end());
                request.headers.assign(req.headers.begin(), req.headers.end());
                request.localPort = req.local_port;
                HttpResponse answer = routes_.Answer(request);
                res.status = answer.status;
                for (const auto& [name, value] : answer.headers) res.set_header(name, value);
                res.body = std::move(answer.body);
                return httplib::Server::HandlerResponse::Handled;
            });
        port_ = testing::ServeOnLoopback(server_, thread_);
    }
    ~PlainServed() { testing::StopServing(server_, thread_); }
    int Port() const { return port_; }

  private:
    Router routes_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The live sources as the program has them without keys (the chooser over every source), behind
// the cache, against the fake, served on loopback.
struct Gateway {
    explicit Gateway(testing::FakeLiveSource& fake, MonotonicClock clock)
        : sources(http, testing::LiveAddressesOf(fake), SourcesSettings{}, nullptr),
          cache(sources.Sources(), std::move(clock)),
          served([this](Router& server) {
              ServerOptions options;
              options.reservedCodes = false;
              InstallRoutes(server, cache, options);
          }) {}
    HttpsClient http;
    LiveSourceSet sources;
    CachingSource cache;
    Served served;
};

// The requests that asked the fake for the benchmark's shares: their chart answers, the quote
// answers (each one request, however many shares it holds), and the fallback's answers.
int UpstreamCalls(const testing::FakeLiveSource& fake) {
    int calls = fake.Count("quote");
    for (int i = 0; i < kShares; ++i) {
        const std::string code = "PX" + std::to_string(i);
        calls += fake.Count("chart:" + code) + fake.Count("info:" + code) +
                 fake.Count("history:" + code);
    }
    return calls;
}

// The twenty pages in turn from two servers, one request to each in every round, so both see the
// same machine load; the counters give each one's pages per second (<name>_per_s) and the ratio
// of the second's time to the first's. 'good' judges the two answers of a round.
template <typename Good>
void AskInTurn(benchmark::State& state, httplib::Client& first, const std::string& firstName,
               httplib::Client& second, const std::string& secondName, Good good) {
    using Clock = std::chrono::steady_clock;
    Clock::duration firstTime{}, secondTime{};
    int i = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto a = first.Get(PagePath(i));
        const auto t1 = Clock::now();
        auto b = second.Get(PagePath(i));
        const auto t2 = Clock::now();
        if (!a || !b || !good(*a, *b)) {
            state.SkipWithError("no page");
            break;
        }
        firstTime += t1 - t0;
        secondTime += t2 - t1;
        i = (i + 1) % kShares;
    }
    const double n = static_cast<double>(state.iterations());
    const double firstSeconds = std::chrono::duration<double>(firstTime).count();
    const double secondSeconds = std::chrono::duration<double>(secondTime).count();
    if (firstSeconds > 0 && secondSeconds > 0) {
        state.counters[firstName + "_per_s"] = n / firstSeconds;
        state.counters[secondName + "_per_s"] = n / secondSeconds;
        state.counters["ratio"] = secondSeconds / firstSeconds;
    }
}

// Quote pages of twenty shares in turn, on one kept connection to each server, one request to
// the simulated server and one to the gateway in every round, so both see the same machine load.
// The counters give each server's requests per second and the ratio of their times.
void BM_CachedPagesBesideSimulated(benchmark::State& state) {
    static PriceModel model(true, 30);
    Served simulated([](Router& server) { InstallRoutes(server, model); });
    testing::FakeLiveSource fake;
    // A clock that stands still: every page after the first twenty comes from the cache.
    Gateway gateway(fake, [] { return std::chrono::steady_clock::time_point{}; });
    httplib::Client toSimulated("127.0.0.1", simulated.Port());
    httplib::Client toGateway("127.0.0.1", gateway.served.Port());
    toSimulated.set_keep_alive(true);
    toGateway.set_keep_alive(true);
    for (int i = 0; i < kShares; ++i) toGateway.Get(PagePath(i));
    AskInTurn(state, toSimulated, "simulated", toGateway, "gateway",
              [](const httplib::Response& a, const httplib::Response& b) {
                  return a.status == 200 && b.body.find("100.50") != std::string::npos;
              });
    state.counters["upstream_calls"] = UpstreamCalls(fake);
}
BENCHMARK(BM_CachedPagesBesideSimulated)->UseRealTime()->MinTime(3.0);

// The same cached pages from the gateway as the program serves them (LocalServer: the Host rule,
// the request deadline and size limit, a worker per connection) beside the same routes on a
// plain httplib server, as the gateway served them before; one request to each in every round.
void BM_CachedPagesBesidePlainServer(benchmark::State& state) {
    testing::FakeLiveSource fake;
    Gateway gateway(fake, [] { return std::chrono::steady_clock::time_point{}; });
    PlainServed plain([&](Router& server) {
        ServerOptions options;
        options.reservedCodes = false;
        InstallRoutes(server, gateway.cache, options);
    });
    httplib::Client toLocal("127.0.0.1", gateway.served.Port());
    httplib::Client toPlain("127.0.0.1", plain.Port());
    toLocal.set_keep_alive(true);
    toPlain.set_keep_alive(true);
    for (int i = 0; i < kShares; ++i) toLocal.Get(PagePath(i));
    AskInTurn(state, toPlain, "plain", toLocal, "local",
              [](const httplib::Response& a, const httplib::Response& b) {
                  return a.body == b.body && b.body.find("100.50") != std::string::npos;
              });
}
BENCHMARK(BM_CachedPagesBesidePlainServer)->UseRealTime()->MinTime(3.0);

// A hundred clients, each asking once for the same twenty shares, all at about the same time,
// through the gateway's cache and the chooser over its live sources, on the real clock. Within
// the one visit no share is yet asked for at a steady pace, so none is taken along by another's
// lookup: each share's first lookup is its own chart answer, with its closes.
void BM_HundredClientsTwentyShares(benchmark::State& state) {
    constexpr int kClients = 100;
    int upstream = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing::FakeLiveSource fake;
        Gateway gateway(fake, SteadyNow);
        std::atomic<int> failed{0};
        state.ResumeTiming();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", gateway.served.Port());
                client.set_keep_alive(true);
                for (int k = 0; k < kShares; ++k) {
                    // Priced, by the chart source the chooser asked first.
                    auto result = client.Get(PagePath((c + k) % kShares));
                    if (!result || result->body.find("100.50") == std::string::npos ||
                        result->get_header_value(kSourceHeader) != "Yahoo Finance") {
                        ++failed;
                    }
                }
            });
        }
        for (std::thread& client : clients) client.join();
        state.PauseTiming();
        upstream = UpstreamCalls(fake);
        if (failed > 0) state.SkipWithError("a page without the price");
        state.ResumeTiming();
    }
    state.counters["upstream_calls"] = upstream;
    state.SetItemsProcessed(state.iterations() * kClients * kShares);
}
BENCHMARK(BM_HundredClientsTwentyShares)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The upstream calls of twenty US shares, each asked for every minute of a simulated weekday
// (New York time), through the cache and the chooser over a source with the market's regular
// period, on injected clocks; the source answering several shares a request when answersMany;
// each share's chart asked after its page withCharts, as the program does. Every page must
// carry the price.
long WeekdayCalls(bool answersMany, bool withCharts, bool& allPriced) {
    constexpr int kMinutes = 24 * 60;
    std::atomic<std::int64_t> wall{testing::kTuesdayMidnight};
    const WallClock wallClock = [&] { return wall.load(); };
    const MonotonicClock steady = [&] {
        return std::chrono::steady_clock::time_point{} + std::chrono::seconds(wall);
    };
    testing::FakeMarketSource source(wallClock, true, answersMany);
    SourceChooser chooser({{SourceId::Yahoo, &source, true}}, SourcesSettings{}, steady, wallClock);
    CachingSource cache(chooser, steady, {}, nullptr, wallClock);
    allPriced = true;
    for (int minute = 0; minute < kMinutes; ++minute) {
        wall = testing::kTuesdayMidnight + minute * 60;
        for (int i = 0; i < kShares; ++i) {
            const ShareSymbol share{"US", "PX" + std::to_string(i)};
            if (cache.Lookup(share, false).quote.price != "100.50") allPriced = false;
            if (withCharts && cache.Lookup(share, true).quote.closes.empty()) allPriced = false;
        }
    }
    return source.TotalCalls();
}

// Beside the calls of the same gateway asking one share a call, the calls with each share's
// chart asked too, and the 28,800 calls of a gateway that ignores trading hours.
void BM_UpstreamCallsOverAWeekday(benchmark::State& state) {
    long calls = 0, oneByOne = 0, withCharts = 0;
    bool priced = true, pricedOneByOne = true, pricedWithCharts = true;
    for (auto _ : state) {
        calls = WeekdayCalls(true, false, priced);
        oneByOne = WeekdayCalls(false, false, pricedOneByOne);
        withCharts = WeekdayCalls(true, true, pricedWithCharts);
    }
    if (!priced || !pricedOneByOne || !pricedWithCharts) {
        state.SkipWithError("a page without the price or a chart without closes");
    }
    const double ignoringHours = double{kShares} * 24 * 60;
    state.counters["upstream_calls"] = static_cast<double>(calls);
    state.counters["one_share_a_call"] = static_cast<double>(oneByOne);
    state.counters["with_charts"] = static_cast<double>(withCharts);
    state.counters["ignoring_hours"] = ignoringHours;
    state.counters["share_of_those"] = static_cast<double>(calls) / ignoringHours;
}
BENCHMARK(BM_UpstreamCallsOverAWeekday)->Iterations(1)->Unit(benchmark::kMillisecond);

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The gateway program in live mode against the fake: its resident memory after twenty shares
// were asked for, and after 10,000 different ones (a year of closes each).
void BM_ResidentMemoryOfManyShares(benchmark::State& state) {
    const char* binDir = std::getenv("QUOTELARK_BIN_DIR");
    const std::string program =
        std::string(binDir ? binDir : QUOTELARK_BIN_DIR) + "/quotelark-quoteserver";
    for (auto _ : state) {
        testing::FakeLiveSource fake;
        testing::GatewayProcess gateway({program, "--live", "--port", "0", "--yahoo-base",
                                         fake.Base(), "--cookie-base", fake.CookieBase(),
                                         "--nasdaq-base", fake.NasdaqBase()});
        if (gateway.Port() <= 0) {
            state.SkipWithError("the gateway did not start");
            break;
        }
        httplib::Client client("127.0.0.1", gateway.Port());
        client.set_keep_alive(true);
        auto ask = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                auto result = client.Get(PagePath(i));
                if (!result || result->body.find("100.50") == std::string::npos) return false;
            }
            return true;
        };
        if (!ask(0, kShares)) {
            state.SkipWithError("a page without the price");
            break;
        }
        const long twenty = ResidentKiB(gateway.Pid());
        if (!ask(kShares, 10000)) {
            state.SkipWithError("a page without the price");
            break;
        }
        const long many = ResidentKiB(gateway.Pid());
        state.counters["rss_20_kib"] = static_cast<double>(twenty);
        state.counters["rss_10000_kib"] = static_cast<double>(many);
        state.counters["ratio"] = twenty > 0 ? static_cast<double>(many) / twenty : 0;
    }
}
BENCHMARK(BM_ResidentMemoryOfManyShares)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quotelark::quoteserver

BENCHMARK_MAIN();
