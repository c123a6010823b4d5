/*
 * Turns HTTP requests into quote pages, chart images, search results and status answers. A hook
 * that runs before the routes vets the Host and the method. The matching handler then parses the
 * query, asks the shared source or search, and passes the answer to a page, JSON or image builder.
 * Both InstallRoutes overloads wrap their source and search in shared pointers and meet in
 * InstallRoutesOf, whose handlers capture by value what they need and so don't depend on the
 * installing call's stack. Objects handed in by the caller are only borrowed and must outlive the
 * server.
 */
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

// Limits handed to EscapeHtml, because symbols come from the request and reasons from the source,
// so neither has a length set here.
constexpr std::size_t kMaxShownName = 64;
constexpr std::size_t kMaxShownReason = 240;

// "GB:ABC" (the client sends the colon as %3A; the server has decoded it).
ShareSymbol ParseSymbol(const std::string& symbol) {
    // Only the first colon splits: "GB:A:B" gives country "GB" and code "A:B". Without a colon the
    // country is empty, so "ABC" has the key ":ABC".
    std::size_t colon = symbol.find(':');
    if (colon == std::string::npos) return {"", symbol};
    return {symbol.substr(0, colon), symbol.substr(colon + 1)};
}

std::string PageHead(const std::string& title) {
    return "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n";
}

// Takes the raw text and escapes it here; a caller that escaped it first would have it escaped
// twice.
std::string NotFoundPage(const std::string& what) {
    return PageHead("Not Found") + "<P>No quote for " + EscapeHtml(what, kMaxShownName) +
           ".</P>\r\n</BODY></HTML>\r\n";
}

// The page marker row, then the price row: the price starts 39 characters after the end of
// "<TD NOWRAP>Last" and ends at "</B>".
std::string QuoteTable(const std::string& name, const std::string& priceCell,
                       const std::string& change, const std::string& moreRows = {}) {
    // priceCell is a whole table row or empty. An empty one leaves out the "Last" row, which is
    // how a failed lookup still yields a quote page, but one without a price.
    return "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=2>\r\n"
           "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP><B>" +
           name + "</B></TD></TR>\r\n" + priceCell +
           "<TR><TD NOWRAP>Change</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT>" + change +
           "</FONT></TD></TR>\r\n" + moreRows + "</TABLE>\r\n";
}

std::string InfoRow(const std::string& label, const std::string& value) {
    return "<TR><TD NOWRAP>" + label + "</TD>\r\n<TD ALIGN=RIGHT NOWRAP>" + value +
           "</TD></TR>\r\n";
}

// "2026-12-16 10:12 UTC": the status page's time without its seconds.
std::string UtcTimeText(std::int64_t seconds) {
    // The last colon is the one before the seconds: "2026-12-16 10:12:45 UTC" loses ":45" and
    // keeps the zone. A text without a colon is returned unchanged.
    std::string text = UtcText(seconds);
    const std::size_t secondsAt = text.rfind(':');
    if (secondsAt != std::string::npos) text.erase(secondsAt, 3);
    return text;
}

std::string PriceRow(const std::string& price) {
    // The fixed distance to the price is made up here: "</TD>" and the line break are 7
    // characters, the cell tag 23, "<FONT>" 6 and "<B>" 3, together 39. Changing any of this
    // markup moves the price away from its marker.
    return "<TR><TD NOWRAP>Last</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" + price +
           "</B></FONT></TD></TR>\r\n";
}

}  // namespace

std::string QuotePage(const ShareSymbol& symbol, const SourceAnswer& answer) {
    const std::string name = EscapeHtml(symbol.Key(), kMaxShownName);
    switch (answer.outcome) {
        case Outcome::NotFound:
            // Passes the raw key, not the escaped name, since NotFoundPage does its own escaping.
            return NotFoundPage(symbol.Key());
        case Outcome::Failed:
            return PageHead("Quote " + name) + QuoteTable(name, "", "") +
                   "<P>No price now: " + EscapeHtml(answer.reason, kMaxShownReason) +
                   "</P>\r\n</BODY></HTML>\r\n";
        case Outcome::Found:
            break;
    }
    const ShareQuote& quote = answer.quote;
    std::string more;
    if (!quote.currency.empty())
        more += InfoRow("Currency", EscapeHtml(quote.currency, kMaxShownName));
    // Currency and time get a row only when known. The simulated source sets neither, so its pages
    // show just the price and the change.
    if (quote.marketTime > 0) more += InfoRow("Time", UtcTimeText(quote.marketTime));
    return PageHead("Quote " + name) +
           QuoteTable(name, PriceRow(quote.price), EscapeHtml(quote.change, kMaxShownName), more) +
           "</BODY></HTML>\r\n";
}

std::string SearchJson(const std::string& query, const SearchAnswer& answer) {
    using Json = nlohmann::json;
    Json json = {{"query", query}};
    if (answer.kind == SearchAnswer::Kind::Found) {
        // Set to an array before the loop, so a search without hits still answers "results": []
        // and can be told from a failure, which has "reason" instead.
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
    // -1 keeps the JSON on one line and false leaves non-ASCII text as UTF-8. The replace handler
    // matters because the default one throws on invalid UTF-8, and the query comes from the
    // client.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int ChartPeriodOfQuery(const std::string& c1, const std::string& c3, const std::string& e1) {
    // Order decides: C1=0 is a month whatever the rest says, and with C1=1 a C3 of 3 wins over an
    // E1 of 1. The 0 at the end makes the chart route answer 404.
    if (c1 == "0") return 1;
    if (c1 == "1" && c3 == "3") return 2;
    if (c1 == "1" && e1 == "1") return 3;
    return 0;
}

namespace {

// The share search: the query, trimmed, of 1 to 64 characters, or 400.
void InstallSearch(Router& server, std::shared_ptr<ShareSearch> search) {
    server.Get("/search", [search](const HttpRequest& req, HttpResponse& res) {
        res.SetHeader("Cache-Control", "no-store");
        res.SetHeader("X-Content-Type-Options", "nosniff");
        // A missing q and one that TrimmedQuery rejects both end as nullopt, so they share the 400
        // answer below.
        const std::optional<std::string> query =
            req.HasParam("q") ? TrimmedQuery(req.Param("q")) : std::nullopt;
        if (!query) {
            res.status = 400;
            res.SetContent(nlohmann::json{{"query", nullptr},
                                          {"reason", "the query q must be 1 to " +
                                                         std::to_string(kMaxQueryLength) +
                                                         " characters of text"}}
                               .dump(),
                           "application/json");
            return;
        }
        const SearchAnswer answer = search->SearchWithin(*query, kNoDeadline);
        // Only the status depends on the kind here; SearchJson picks the matching body for all
        // three.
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

void InstallRoutesOf(Router& server, std::shared_ptr<QuoteSource> source,
                     const ServerOptions& options, std::shared_ptr<ShareSearch> search = nullptr) {
    // The Host rule and the methods, before any route: a refused request gets its status and
    // nothing more.
    server.AddPreRouting([](const HttpRequest& req, HttpResponse& res) {
        // The Host is checked before the method, so a POST with a foreign Host gets 403 rather
        // than 405. Returning true ends the request here; false lets it go on to the routes.
        if (!IsOwnHost(req.Header("Host"), req.localPort)) {
            res.status = 403;
            res.SetHeader("Connection", "close");
            return true;
        }
        if (req.method != "GET" && req.method != "HEAD") {
            res.status = 405;
            // HTTP requires a 405 answer to list the allowed methods in Allow.
            res.SetHeader("Allow", "GET, HEAD");
            return true;
        }
        return false;
    });

    std::function<StatusSnapshot()> status = options.status;
    if (!status) {
        // Taken once, at setup, and from the steady clock, so changes to the wall clock don't
        // disturb the uptime.
        const auto started = std::chrono::steady_clock::now();
        // Copies options: the function lives on in the handlers, while the caller's options may be
        // a temporary, as with the default argument.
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
    // status is called anew for each request to this route, so the page shows the facts of that
    // moment.
    server.Get("/", [status](const HttpRequest&, HttpResponse& res) {
        res.SetHeader("Cache-Control", "no-store");
        // Lets the page use inline styles and load nothing else.
        res.SetHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.SetHeader("X-Content-Type-Options", "nosniff");
        res.SetContent(StatusHtml(status()), "text/html; charset=utf-8");
    });
    server.Get("/status.json", [status](const HttpRequest&, HttpResponse& res) {
        res.SetHeader("Cache-Control", "no-store");
        res.SetHeader("X-Content-Type-Options", "nosniff");
        res.SetContent(StatusJson(status()), "application/json");
    });

    // Without a search the route isn't registered at all.
    if (search) InstallSearch(server, std::move(search));

    const bool reserved = options.reservedCodes;
    server.Get("/investor/quotes/quotes.asp",
               [source, reserved](const HttpRequest& req, HttpResponse& res) {
                   ShareSymbol symbol = ParseSymbol(req.Param("Symbol"));
                   // A symbol such as "GB:" has an empty code and is refused here, before the
                   // source is asked.
                   if (!req.HasParam("Symbol") || symbol.code.empty()) {
                       res.status = 404;
                       res.SetContent(NotFoundPage(symbol.Key()), "text/html");
                       return;
                   }
                   // The page shows no past prices, so the history isn't requested.
                   const SourceAnswer answer = source->Lookup(symbol, false);
                   // This row has no "<B>" or "</B>", and none follows it in the table, so the
                   // price has no end marker. The lookup comes first because the row still shows a
                   // real answer's price.
                   if (reserved && symbol.code == kCodeNoEnd && answer.outcome == Outcome::Found) {
                       const std::string name = EscapeHtml(symbol.Key(), kMaxShownName);
                       res.SetContent(PageHead("Quote " + name) +
                                          QuoteTable(name,
                                                     "<TR><TD NOWRAP>Last</TD><TD>" +
                                                         answer.quote.price + "</TD></TR>\r\n",
                                                     answer.quote.change) +
                                          "</BODY></HTML>\r\n",
                                      "text/html");
                       return;
                   }
                   // No status is set for NotFound or Failed; the page's content alone tells them
                   // apart.
                   res.SetContent(QuotePage(symbol, answer), "text/html");
               });

    server.Get(
        "/scripts/chrtsrv.dll", [source, reserved](const HttpRequest& req, HttpResponse& res) {
            ShareSymbol symbol = ParseSymbol(req.Param("Symbol"));
            int period = ChartPeriodOfQuery(req.Param("C1"), req.Param("C3"), req.Param("E1"));
            // Refused without a body and before the lookup, so a bad chart query costs the source
            // nothing.
            if (symbol.code.empty() || period == 0 || (reserved && symbol.code == kCodeNoChart)) {
                res.status = 404;
                return;
            }
            if (reserved && symbol.code == kCodeBadChart) {
                // Sends HTML without setting an error status, so the client has to notice by the
                // content that it got no picture.
                res.SetContent(NotFoundPage(symbol.Key()), "text/html");
                return;
            }
            // A share that is not found, or whose price is not known now, has no chart either.
            const SourceAnswer answer = source->Lookup(symbol, true);
            // Every outcome but Found becomes an empty list, which joins the case of a share
            // without closes in the 404 below.
            const std::vector<DatedClose> closes =
                answer.outcome == Outcome::Found ? ClosesForPeriod(answer.quote.closes, period)
                                                 : std::vector<DatedClose>{};
            if (closes.empty()) {
                res.status = 404;
                return;
            }
            std::vector<std::uint8_t> gif = DrawChartGif(closes, period);
            if (gif.empty()) {
                res.status = 500;
                return;
            }
            // Built from the iterator range because GIF data can contain zero bytes, at which a C
            // string would end.
            res.SetContent(std::string(gif.begin(), gif.end()), "image/gif");
        });
}

}  // namespace

void InstallRoutes(Router& server, QuoteSource& source, const ServerOptions& options) {
    // The caller keeps the source and the search.
    std::shared_ptr<ShareSearch> search;
    // The empty deleter makes the shared pointer a mere borrower: the last handler to go doesn't
    // delete the caller's search.
    if (options.search != nullptr) search.reset(options.search, [](ShareSearch*) {});
    InstallRoutesOf(server, std::shared_ptr<QuoteSource>(&source, [](QuoteSource*) {}), options,
                    std::move(search));
}

void InstallRoutes(Router& server, const PriceModel& model, const ServerOptions& options) {
    std::shared_ptr<ShareSearch> search;
    if (options.search != nullptr) {
        search.reset(options.search, [](ShareSearch*) {});
    } else {
        // This search belongs to the handlers that share it, unlike one given in options.
        search = std::make_shared<SimulatedSearch>();
    }
    // SimulatedSource keeps a reference to the model, so the model must outlive the server's
    // handlers.
    InstallRoutesOf(server, std::make_shared<SimulatedSource>(model), options, std::move(search));
}

}  // namespace quotelark::quoteserver
