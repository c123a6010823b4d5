// SPDX-License-Identifier: GPL-3.0-or-later
// quotelark-quoteserver: a local quote server with simulated prices, for trying Quotelark out
// and for its tests, or with --live a gateway that serves real prices from public quote sources
// in the same pages and charts. Listens on 127.0.0.1 only.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CachingSource.h"
#include "GatewayOptions.h"
#include "HttpsClient.h"
#include "LiveSourceSet.h"
#include "LiveSources.h"
#include "LocalService.h"
#include "LogFlood.h"
#include "ProgramEnd.h"
#include "QuoteServer.h"
#include "SearchCache.h"
#include "SourcesFile.h"
#include "WatchedSource.h"
#include "common/Version.h"

namespace {

using quotelark::quoteserver::GatewayOptions;

// A line on standard error.
void WriteLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    std::fprintf(stderr, "quotelark-quoteserver: %s\n", line.c_str());
}

// Failures of the live sources, one line each on standard error, but not every one of a kind
// that keeps coming.
void LogFailure(const quotelark::quoteserver::SourceFailure& failure) {
    static quotelark::quoteserver::LogFloodLimiter limiter(WriteLine);
    limiter.Log(failure);
}

std::string VersionText() {
    return std::to_string(quotelark::kVersionMajor) + "." +
           std::to_string(quotelark::kVersionMinor);
}

// The user's keys and order of sources; what is wrong with the file is said once.
quotelark::quoteserver::SourcesSettings UserSources(const GatewayOptions& options) {
    const quotelark::quoteserver::LoadedSources loaded = quotelark::quoteserver::LoadUserSources(
        options.sourcesFile, [](const char* name) { return std::getenv(name); });
    for (const std::string& message : loaded.messages) WriteLine(message);
    return loaded.settings;
}

// The live sources behind the cache, as long as the server runs.
struct LiveGateway {
    explicit LiveGateway(const GatewayOptions& options)
        : sources(http,
                  {options.yahooBase, options.cookieBase, options.nasdaqBase, options.finnhubBase,
                   options.twelveDataBase, options.alphaVantageBase},
                  UserSources(options), LogFailure),
          cache(sources.Sources(), quotelark::quoteserver::SteadyNow, {}, LogFailure),
          search(sources.Yahoo(), quotelark::quoteserver::SteadyNow, {}, LogFailure) {}

    quotelark::quoteserver::StatusSnapshot Status(const std::string& about) {
        quotelark::quoteserver::StatusSnapshot status;
        status.mode = "live";
        status.version = VersionText();
        status.about = about;
        status.now = quotelark::quoteserver::UnixNow();
        status.uptimeSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
        status.sources = sources.Statuses();
        status.choice = sources.ChoiceStates();
        status.servedBy = sources.ServedShares();
        status.cookieAndCrumb = sources.Yahoo().HoldsSession();
        status.cache = cache.Status();
        status.search = search.Status();
        return status;
    }

    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    quotelark::quoteserver::HttpsClient http;
    quotelark::quoteserver::LiveSourceSet sources;  // in each country's order, as the user says
    quotelark::quoteserver::CachingSource cache;
    quotelark::quoteserver::SearchCache search;  // the primary source's searches
};

}  // namespace

int main(int argc, char** argv) {
    const quotelark::quoteserver::ParsedOptions parsed =
        quotelark::quoteserver::ParseGatewayOptions(
            std::vector<std::string>(argv + 1, argv + argc),
            [](const char* name) { return std::getenv(name); });
    if (!parsed.ok) {
        std::fprintf(stderr, "quotelark-quoteserver: %s\n%s", parsed.error.c_str(),
                     quotelark::quoteserver::GatewayUsage().c_str());
        return 2;
    }
    const GatewayOptions& options = parsed.options;
    if (options.help) {
        std::fputs(quotelark::quoteserver::GatewayUsage().c_str(), stdout);
        return 0;
    }

    // Asked to end (Ctrl+C, SIGTERM, the console closed, or with --end-with-stdin standard
    // input's end), the server stops cleanly; made before any other thread.
    quotelark::quoteserver::ProgramEnd end;

    quotelark::quoteserver::PriceModel model(options.frozen, options.stepSeconds);
    std::unique_ptr<LiveGateway> live;
    quotelark::quoteserver::LocalServer server;
    quotelark::quoteserver::ServerOptions serverOptions;
    serverOptions.version = VersionText();
    if (options.live) {
        live = std::make_unique<LiveGateway>(options);
        serverOptions.reservedCodes = false;
        serverOptions.about =
            "This is the local quote server in live mode: its prices come from public quote "
            "sources, often 15 to 20 minutes late.";
        serverOptions.status = [&live, about = serverOptions.about] { return live->Status(about); };
        serverOptions.search = &live->search;
        quotelark::quoteserver::InstallRoutes(server, live->cache, serverOptions);
    } else {
        quotelark::quoteserver::InstallRoutes(server, model, serverOptions);
    }

    const char* host = "127.0.0.1";
    int port = options.port;
    if (port == 0) {
        port = server.BindToAnyPort(host);
    } else if (!server.BindToPort(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "quotelark-quoteserver: cannot listen on %s:%d\n", host, options.port);
        return 1;
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "quotelark-quoteserver: serving http://%s:%d/%s\n", host, port,
                 options.live     ? " (live prices from public quote sources)"
                 : options.frozen ? " (prices frozen)"
                                  : "");

    const auto stop = [&server] { server.Stop(); };
    end.Watch(options.endWithStdin, stop, WriteLine);
    bool served = server.ListenAfterBind();
    if (!served) std::fprintf(stderr, "quotelark-quoteserver: the server stopped unexpectedly\n");
    end.Finish();
    return served ? 0 : 1;
}
