// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuoteServer.h"

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "ChartGif.h"
#include "LocalService.h"

namespace quotelark::quoteserver {

namespace {

// "GB:ABC" (the client sends the colon as %3A; the server has decoded it).
ShareSymbol ParseSymbol(const std::string& symbol) {
    std::size_t colon = symbol.find(':');
    // Only the first colon splits, so "GB:A:B" gives "GB" and "A:B". A text without one becomes
    // the code whole, with an empty part before it, and "GB:" leaves the code empty, which the
    // quote and chart routes answer with 404.
    if (colon == std::string::npos) return {"", symbol};
    return {symbol.substr(0, colon), symbol.substr(colon + 1)};
}

}  // namespace

std::string SearchJson(const std::string& query, const SearchAnswer& answer) {
    using Json = nlohmann::json;
    Json json = {{"query", query}};
    if (answer.kind == SearchAnswer::Kind::Found) {
        // The array is made before the loop so that a search without hits still answers "results":
        // [] and a client can tell it from a failure, which has "reason" instead.
        json["results"] = Json::array();
        for (const SearchHit& hit : answer.hits) {
            json["results"].push_back({{"code", hit.code},
                                       {"country", hit.country},
                                       {"symbol", hit.symbol},
                                       {"name", hit.name},
                                       {"exchange", hit.exchange},
                                       {"type", hit.type}});
        }
    } else {
        json["reason"] = answer.reason;
    }
    // The -1 keeps the JSON on one line and the false leaves characters beyond ASCII as UTF-8. The
    // replace handler puts U+FFFD for bytes that are not UTF-8, where the default handler would
    // throw out of the route.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// C1 "0" settles the period alone. With C1 "1" the order of the tests matters: C1=1, C3=3, E1=1
// gives 2, as C3 is looked at before E1.
int ChartPeriodOfQuery(const std::string& c1, const std::string& c3, const std::string& e1) {
    if (c1 == "0") return 1;
    if (c1 == "1" && c3 == "3") return 2;
    if (c1 == "1" && e1 == "1") return 3;
    return 0;
}

namespace {

// The share search: the query, trimmed, of 1 to 64 characters, or 400.
void InstallSearch(Router& server, std::shared_ptr<SearchSource> search) {
    // The handler keeps its own shared pointer, so a search made for these routes lives as long as
    // the handler does.
    server.Get("/search", [search](const HttpRequest& req, HttpResponse& res) {
        // Both headers are set before the query is checked, so that the 400 carries them too.
        res.SetHeader("Cache-Control", "no-store");
        res.SetHeader("X-Content-Type-Options", "nosniff");
        // A missing q and a text that TrimmedQuery turns down both end as nullopt and share the
        // 400 below.
        const std::optional<std::string> query =
            req.HasParam("q") ? TrimmedQuery(req.Param("q")) : std::nullopt;
        if (!query) {
            res.status = 400;
            // The refused text is not sent back: "query" is null. The body is thus made of fixed
            // text and a number, and the plain dump has no foreign bytes to throw on.
            res.SetContent(nlohmann::json{{"query", nullptr},
                                          {"reason", "the query q must be 1 to " +
                                                         std::to_string(kMaxQueryLength) +
                                                         " characters of text"}}
                               .dump(),
                           "application/json");
            return;
        }
        const SearchAnswer answer = search->SearchWithin(*query, kNoDeadline);
        // Each kind has its own status, while the body comes from SearchJson for all three. There
        // is no default, so a kind added to the enum needs a case here or the response keeps the
        // status it had.
        switch (answer.kind) {
            case SearchAnswer::Kind::Found:
                res.status = 200;
                break;
            case SearchAnswer::Kind::Limited:
                res.status = 429;
                break;
            case SearchAnswer::Kind::Failed:
                res.status = 502;
                break;
        }
        res.SetContent(SearchJson(*query, answer), "application/json");
    });
}

// The Host rule and the methods, before any route: a refused request gets its status and
// nothing more.
void InstallRequestRules(Router& server) {
    // Returning true ends the request with what has been set on the response; false lets it go on
    // to the routes. The Host is tested first, so a POST under a foreign Host gets 403, not 405.
    server.AddPreRouting([](const HttpRequest& req, HttpResponse& res) {
        // The port compared is the one the request came in on, so the rule also holds for a port
        // the system picked: on port 8080, "localhost:80" is refused.
        if (!IsOwnHost(req.Header("Host"), req.localPort)) {
            res.status = 403;
            res.SetHeader("Connection", "close");
            return true;
        }
        if (req.method != "GET" && req.method != "HEAD") {
            res.status = 405;
            // HTTP requires a 405 to list the methods that are allowed.
            res.SetHeader("Allow", "GET, HEAD");
            return true;
        }
        return false;
    });
}

// The status page and its JSON twin; without facts of the caller's, the simulated mode's.
void InstallStatus(Router& server, const ServerOptions& options) {
    std::function<StatusSnapshot()> status = options.status;
    if (!status) {
        // Taken once, when the routes are set up, and on the steady clock, so that setting the
        // machine's time does not change the uptime.
        const auto started = std::chrono::steady_clock::now();
        // The options are captured by copy because the handler runs long after this call, when the
        // caller's object may be gone.
        status = [started, options] {
            StatusSnapshot snapshot;
            snapshot.mode = "simulated";
            snapshot.version = options.version;
            snapshot.about = options.about;
            snapshot.now = UnixNow();
            snapshot.uptimeSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count();
            return snapshot;
        };
    }
    // The function is called anew for each request, so the facts are current. As connections have
    // workers of their own, a function given by the caller can be running on several threads at
    // once.
    server.Get("/", [status](const HttpRequest&, HttpResponse& res) {
        res.SetHeader("Cache-Control", "no-store");
        // The page may load nothing and run no script; only its inline styles are let through.
        res.SetHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.SetHeader("X-Content-Type-Options", "nosniff");
        res.SetContent(StatusHtml(status()), "text/html; charset=utf-8");
    });
    server.Get("/status.json", [status](const HttpRequest&, HttpResponse& res) {
        res.SetHeader("Cache-Control", "no-store");
        res.SetHeader("X-Content-Type-Options", "nosniff");
        res.SetContent(StatusJson(status()), "application/json");
    });
}

// Empty fields are left out: {404, "", ""} goes out as a bare status. The content type, not the
// body, decides whether content is set.
void Send(const PageAnswer& page, HttpResponse& res) {
    res.status = page.status;
    if (!page.servedBy.empty()) res.SetHeader(kSourceHeader, page.servedBy);
    if (page.answeredAt > 0) res.SetHeader(kAnsweredHeader, std::to_string(page.answeredAt));
    if (!page.contentType.empty()) res.SetContent(page.body, page.contentType);
}

// The quote pages the program reads.
void InstallQuotes(Router& server, std::shared_ptr<SharePages> pages) {
    server.Get("/investor/quotes/quotes.asp", [pages](const HttpRequest& req, HttpResponse& res) {
        const ShareSymbol symbol = ParseSymbol(req.Param("Symbol"));
        if (!req.HasParam("Symbol") || symbol.code.empty()) {
            res.status = 404;
            res.SetContent(NotFoundPage(symbol.Key()), "text/html");
            return;
        }
        Send(pages->Quote(symbol), res);
    });
}

// The chart images, as GIF.
void InstallCharts(Router& server, std::shared_ptr<SharePages> pages) {
    server.Get("/scripts/chrtsrv.dll", [pages](const HttpRequest& req, HttpResponse& res) {
        const ShareSymbol symbol = ParseSymbol(req.Param("Symbol"));
        const int period = ChartPeriodOfQuery(req.Param("C1"), req.Param("C3"), req.Param("E1"));
        // A query that names no period, such as C1=2, is answered like a missing code. The 404 has
        // no body, since an image is expected here, not a page.
        if (symbol.code.empty() || period == 0) {
            res.status = 404;
            return;
        }
        Send(pages->Chart(symbol, period), res);
    });
}

// A share's pages drawn from a source's answers.
class SourcePages : public SharePages {
  public:
    explicit SourcePages(std::shared_ptr<QuoteSource> source) : source_(std::move(source)) {}

    PageAnswer Quote(const ShareSymbol& symbol) override {
        // The flag is false here and true in Chart, which is the one that goes on to read the
        // closes.
        return QuotePageAnswer(symbol, source_->Lookup(symbol, false));
    }

    // A share that is not found, or whose price is not known now, has no chart either.
    PageAnswer Chart(const ShareSymbol& symbol, int period) override {
        const SourceAnswer answer = source_->Lookup(symbol, true);
        // Any outcome but Found becomes an empty list, so an unknown share, a failed lookup and a
        // period without closes all meet in the 404 below.
        const std::vector<DatedClose> closes = answer.outcome == Outcome::Found
                                                   ? ClosesForPeriod(answer.quote.closes, period)
                                                   : std::vector<DatedClose>{};
        if (closes.empty()) return {404, "", ""};
        const std::vector<std::uint8_t> gif = DrawChartGif(closes, period);
        if (gif.empty()) return {500, "", ""};
        // The string is built from the range, not from a C string, as GIF data contains zero bytes
        // that would cut it short.
        return {200, std::string(gif.begin(), gif.end()), "image/gif"};
    }

  private:
    std::shared_ptr<QuoteSource> source_;
};

// The pages of the reserved codes over the source's own, holding both.
class ReservedCodeSourcePages : public SharePages {
  public:
    // The source is copied into pages_, not moved, because *source is still read for reserved_
    // afterwards. Once the parameter is gone, pages_ keeps the source alive.
    explicit ReservedCodeSourcePages(std::shared_ptr<QuoteSource> source)
        : pages_(source), reserved_(pages_, *source) {}
    PageAnswer Quote(const ShareSymbol& symbol) override { return reserved_.Quote(symbol); }
    PageAnswer Chart(const ShareSymbol& symbol, int period) override {
        return reserved_.Chart(symbol, period);
    }

  private:
    // Must stay declared before reserved_: members are built in this order, and reserved_ is built
    // from pages_. They are destroyed in reverse, so reserved_ goes first.
    SourcePages pages_;  // holds the source
    ReservedCodePages reserved_;
};

void InstallRoutesOf(Router& server, std::shared_ptr<QuoteSource> source,
                     const ServerOptions& options, std::shared_ptr<SearchSource> search = nullptr) {
    InstallRequestRules(server);
    InstallStatus(server, options);
    // Without a search the route is not set up at all.
    if (search) InstallSearch(server, std::move(search));
    std::shared_ptr<SharePages> pages;
    if (options.reservedCodes) {
        pages = std::make_shared<ReservedCodeSourcePages>(std::move(source));
    } else {
        pages = std::make_shared<SourcePages>(std::move(source));
    }
    // Both routes share one pages object, and their handlers keep it alive after this function
    // returns.
    InstallQuotes(server, pages);
    InstallCharts(server, pages);
}

}  // namespace

void InstallRoutes(Router& server, QuoteSource& source, const ServerOptions& options) {
    // The caller keeps the source and the search.
    std::shared_ptr<SearchSource> search;
    // The deleter does nothing, so the shared pointer fits the common path without ever freeing
    // the caller's object.
    if (options.search != nullptr) search.reset(options.search, [](SearchSource*) {});
    InstallRoutesOf(server, std::shared_ptr<QuoteSource>(&source, [](QuoteSource*) {}), options,
                    std::move(search));
}

void InstallRoutes(Router& server, const PriceModel& model, const ServerOptions& options) {
    std::shared_ptr<SearchSource> search;
    if (options.search != nullptr) {
        search.reset(options.search, [](SearchSource*) {});
    } else {
        search = std::make_shared<SimulatedSearch>();
    }
    // Unlike the caller's source in the other overload, this one belongs to the handlers and is
    // freed with the last of them.
    InstallRoutesOf(server, std::make_shared<SimulatedSource>(model), options, std::move(search));
}

}  // namespace quotelark::quoteserver
