// quotelark-quoteserver: a local quote server with simulated prices, for trying Quotelark out
// and for its tests, or with --live a gateway that serves real prices from public quote sources
// in the same pages and charts. Listens on 127.0.0.1 only.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CachingSource.h"
#include "HttpsClient.h"
#include "LiveSources.h"
#include "LocalService.h"
#include "LogFlood.h"
#include "QuoteServer.h"
#include "SearchCache.h"
#include "WatchedSource.h"
#include "common/Version.h"

namespace {

constexpr int kDefaultPort = 8642;

struct Options {
    int port = kDefaultPort;
    bool frozen = false;
    bool stepGiven = false;
    double stepSeconds = 30;
    bool live = false;
    bool endWithStdin = false;
    std::string yahooBase = "https://query1.finance.yahoo.com";
    std::string cookieBase = "https://fc.yahoo.com";
    std::string nasdaqBase = "https://api.nasdaq.com";
    bool baseGiven = false;
};

void PrintUsage(std::FILE* out) {
    std::fprintf(
        out,
        "Usage: quotelark-quoteserver [--port N] [--freeze] [--step-seconds S]\n"
        "       quotelark-quoteserver --live [--port N] [--yahoo-base URL]\n"
        "                             [--cookie-base URL] [--nasdaq-base URL]\n"
        "  (either form also takes --end-with-stdin)\n"
        "  --port N            listen on 127.0.0.1:N (default %d; 0 picks a free port)\n"
        "  --freeze            prices stay where they are\n"
        "  --step-seconds S    seconds between price changes (default 30)\n"
        "  --live              real prices from public quote sources, not simulated ones\n"
        "  --yahoo-base URL    the primary source (default https://query1.finance.yahoo.com)\n"
        "  --cookie-base URL   its cookie address (default https://fc.yahoo.com)\n"
        "  --nasdaq-base URL   the fallback for US shares (default https://api.nasdaq.com)\n"
        "  --end-with-stdin    end when standard input closes (the program that started it\n"
        "                      has ended)\n"
        "QUOTELARK_YAHOO_BASE, QUOTELARK_COOKIE_BASE and QUOTELARK_NASDAQ_BASE give the\n"
        "three source addresses when their flags are not given.\n"
        "The port is printed on the first line of standard output.\n",
        kDefaultPort);
}

bool IsWebAddress(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

template <typename T>
bool ReadNumber(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && end != text;
}

// The source addresses given by the environment, for the flags that are not given. Only live
// mode reads them: the variables may well be set for a simulated server too.
bool ReadEnvironment(Options& options) {
    const struct {
        const char* name;
        std::string Options::*base;
    } variables[] = {{"QUOTELARK_YAHOO_BASE", &Options::yahooBase},
                     {"QUOTELARK_COOKIE_BASE", &Options::cookieBase},
                     {"QUOTELARK_NASDAQ_BASE", &Options::nasdaqBase}};
    for (const auto& variable : variables) {
        const char* value = std::getenv(variable.name);
        if (value == nullptr || *value == '\0') continue;
        if (!IsWebAddress(value)) {
            std::fprintf(stderr,
                         "quotelark-quoteserver: %s wants an http or https address, not '%s'\n",
                         variable.name, value);
            return false;
        }
        options.*variable.base = value;
    }
    return true;
}

// false with a message when the arguments are not understood.
bool ParseOptions(int argc, char** argv, Options& options, bool& help) {
    bool live = false;
    for (int i = 1; i < argc; ++i) live = live || std::strcmp(argv[i], "--live") == 0;
    // The flags, read below, win over the environment.
    if (live && !ReadEnvironment(options)) return false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--freeze") {
            options.frozen = true;
        } else if (arg == "--port" && hasValue) {
            if (!ReadNumber(argv[++i], options.port) || options.port < 0 || options.port > 65535) {
                std::fprintf(stderr, "quotelark-quoteserver: bad port '%s'\n", argv[i]);
                return false;
            }
        } else if (arg == "--step-seconds" && hasValue) {
            options.stepGiven = true;
            if (!ReadNumber(argv[++i], options.stepSeconds) || !(options.stepSeconds >= 0.001) ||
                options.stepSeconds > 1e9) {
                std::fprintf(stderr, "quotelark-quoteserver: bad step '%s'\n", argv[i]);
                return false;
            }
        } else if (arg == "--live") {
            options.live = true;
        } else if (arg == "--end-with-stdin") {
            options.endWithStdin = true;
        } else if ((arg == "--yahoo-base" || arg == "--cookie-base" || arg == "--nasdaq-base") &&
                   hasValue) {
            std::string& base = arg == "--yahoo-base"    ? options.yahooBase
                                : arg == "--cookie-base" ? options.cookieBase
                                                         : options.nasdaqBase;
            base = argv[++i];
            options.baseGiven = true;
            if (!IsWebAddress(base)) {
                std::fprintf(stderr,
                             "quotelark-quoteserver: %s wants an http or https address, not '%s'\n",
                             arg.c_str(), base.c_str());
                return false;
            }
        } else if (arg == "--port" || arg == "--step-seconds" || arg == "--yahoo-base" ||
                   arg == "--cookie-base" || arg == "--nasdaq-base") {
            std::fprintf(stderr, "quotelark-quoteserver: %s wants a value\n", arg.c_str());
            return false;
        } else {
            std::fprintf(stderr, "quotelark-quoteserver: unknown argument '%s'\n", arg.c_str());
            return false;
        }
    }
    if (options.live && (options.frozen || options.stepGiven)) {
        std::fprintf(stderr,
                     "quotelark-quoteserver: --freeze and --step-seconds are for simulated "
                     "prices, not with --live\n");
        return false;
    }
    if (!options.live && options.baseGiven) {
        std::fprintf(stderr, "quotelark-quoteserver: source addresses are for --live only\n");
        return false;
    }
    return true;
}

// A line on standard error.
void WriteLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    std::fprintf(stderr, "quotelark-quoteserver: %s\n", line.c_str());
}

// Failures of the live sources, one line each on standard error, but not every one of a kind
// that keeps coming.
void LogLine(const std::string& line) {
    static quotelark::quoteserver::LogFloodLimiter limiter(WriteLine);
    limiter.Log(line);
}

// Reads standard input until it closes, then asks the server to stop as a SIGTERM would. What
// comes in is thrown away.
void EndWithStdin() {
    std::thread([] {
        char buffer[256];
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got > 0 || (got < 0 && errno == EINTR)) continue;
            break;
        }
        WriteLine("standard input closed; stopping");
        kill(getpid(), SIGTERM);
    }).detach();
}

std::string VersionText() {
    return std::to_string(quotelark::kVersionMajor) + "." +
           std::to_string(quotelark::kVersionMinor);
}

// The live sources behind the cache, as long as the server runs.
struct LiveGateway {
    explicit LiveGateway(const Options& options)
        : yahoo(http, {options.yahooBase, options.cookieBase}, LogLine),
          nasdaq(http, options.nasdaqBase, LogLine),
          watchedYahoo("primary: chart answers", yahoo),
          watchedNasdaq("fallback for US shares", nasdaq),
          sources(watchedYahoo, watchedNasdaq),
          cache(sources, quotelark::quoteserver::SteadyNow, {}, LogLine),
          search(yahoo, quotelark::quoteserver::SteadyNow, {}, LogLine) {}

    quotelark::quoteserver::StatusSnapshot Status(const std::string& about) {
        quotelark::quoteserver::StatusSnapshot status;
        status.mode = "live";
        status.version = VersionText();
        status.about = about;
        status.now = quotelark::quoteserver::UnixNow();
        status.uptimeSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
        status.sources = {watchedYahoo.Status(), watchedNasdaq.Status()};
        status.cookieAndCrumb = yahoo.HoldsSession();
        status.cache = cache.Status();
        status.search = search.Status();
        return status;
    }

    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    quotelark::quoteserver::HttpsClient http;
    quotelark::quoteserver::YahooSource yahoo;
    quotelark::quoteserver::NasdaqSource nasdaq;
    quotelark::quoteserver::WatchedSource watchedYahoo;
    quotelark::quoteserver::WatchedSource watchedNasdaq;
    quotelark::quoteserver::FallbackSource sources;
    quotelark::quoteserver::CachingSource cache;
    quotelark::quoteserver::SearchCache search;  // the primary source's searches
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!ParseOptions(argc, argv, options, help)) {
        PrintUsage(stderr);
        return 2;
    }
    if (help) {
        PrintUsage(stdout);
        return 0;
    }

    // SIGINT and SIGTERM are taken by a waiting thread, which stops the server cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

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
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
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

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    if (options.endWithStdin) EndWithStdin();
    bool served = server.listen_after_bind();
    if (!served) std::fprintf(stderr, "quotelark-quoteserver: the server stopped unexpectedly\n");
    // Wake the stopper if the server ended by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}
