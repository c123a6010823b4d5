#include "QuoteServer.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "ChartGif.h"
#include "LocalService.h"

namespace quotelark::quoteserver {

namespace {

constexpr std::size_t kMaxShownName = 64;
constexpr std::size_t kMaxShownReason = 240;

// "GB:ABC" (the client sends the colon as %3A; the server has decoded it).
ShareSymbol ParseSymbol(const std::string& symbol) {
    std::size_t colon = symbol.find(':');
    if (colon == std::string::npos) return {"", symbol};
    return {symbol.substr(0, colon), symbol.substr(colon + 1)};
}

std::string PageHead(const std::string& title) {
    return "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n";
}

std::string NotFoundPage(const std::string& what) {
    return PageHead("Not Found") + "<P>No quote for " + EscapeHtml(what, kMaxShownName) +
           ".</P>\r\n</BODY></HTML>\r\n";
}

// The page marker row, then the price row: the price starts 39 characters after the end of
// "<TD NOWRAP>Last" and ends at "</B>".
std::string QuoteTable(const std::string& name, const std::string& priceCell,
                       const std::string& change, const std::string& moreRows = {}) {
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
    std::string text = UtcText(seconds);
    const std::size_t secondsAt = text.rfind(':');
    if (secondsAt != std::string::npos) text.erase(secondsAt, 3);
    return text;
}

std::string PriceRow(const std::string& price) {
    return "<TR><TD NOWRAP>Last</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" + price +
           "</B></FONT></TD></TR>\r\n";
}

}  // namespace

std::string QuotePage(const ShareSymbol& symbol, const SourceAnswer& answer) {
    const std::string name = EscapeHtml(symbol.Key(), kMaxShownName);
    switch (answer.outcome) {
        case Outcome::NotFound:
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
    if (quote.marketTime > 0) more += InfoRow("Time", UtcTimeText(quote.marketTime));
    return PageHead("Quote " + name) +
           QuoteTable(name, PriceRow(quote.price), EscapeHtml(quote.change, kMaxShownName), more) +
           "</BODY></HTML>\r\n";
}

std::string SearchJson(const std::string& query, const SearchAnswer& answer) {
    using Json = nlohmann::json;
    Json json = {{"query", query}};
    if (answer.kind == SearchAnswer::Kind::Found) {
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
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int ChartPeriodOfQuery(const std::string& c1, const std::string& c3, const std::string& e1) {
    if (c1 == "0") return 1;
    if (c1 == "1" && c3 == "3") return 2;
    if (c1 == "1" && e1 == "1") return 3;
    return 0;
}

namespace {

// The share search: the query, trimmed, of 1 to 64 characters, or 400.
void InstallSearch(httplib::Server& server, std::shared_ptr<ShareSearch> search) {
    server.Get("/search", [search](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        const std::optional<std::string> query =
            req.has_param("q") ? TrimmedQuery(req.get_param_value("q")) : std::nullopt;
        if (!query) {
            res.status = 400;
            res.set_content(nlohmann::json{{"query", nullptr},
                                           {"reason", "the query q must be 1 to " +
                                                          std::to_string(kMaxQueryLength) +
                                                          " characters of text"}}
                                .dump(),
                            "application/json");
            return;
        }
        const SearchAnswer answer = search->SearchWithin(*query, kNoDeadline);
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
        res.set_content(SearchJson(*query, answer), "application/json");
    });
}

void InstallRoutesOf(httplib::Server& server, std::shared_ptr<QuoteSource> source,
                     const ServerOptions& options, std::shared_ptr<ShareSearch> search = nullptr) {
    // Headers and body go out in separate writes: without this, a client that keeps the
    // connection open waits for the delayed acknowledgement on every answer.
    server.set_tcp_nodelay(true);
    // A client that keeps its connection may ask a hundred times on it, as with the common web
    // servers; the library's own default closes every connection after five answers.
    server.set_keep_alive_max_count(100);
    // Address reuse lets a restarted server take its port at once; port sharing is left off, so
    // a second server on a port in use fails instead of splitting the requests with the first.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The Host rule and the methods, before any route: a refused request gets its status and
    // nothing more.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!IsOwnHost(req.get_header_value("Host"), req.local_port)) {
            res.status = 403;
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method != "GET" && req.method != "HEAD") {
            res.status = 405;
            res.set_header("Allow", "GET, HEAD");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    std::function<StatusSnapshot()> status = options.status;
    if (!status) {
        const auto started = std::chrono::steady_clock::now();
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
    server.Get("/", [status](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(StatusHtml(status()), "text/html; charset=utf-8");
    });
    server.Get("/status.json", [status](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(StatusJson(status()), "application/json");
    });

    if (search) InstallSearch(server, std::move(search));

    const bool reserved = options.reservedCodes;
    server.Get(R"(/investor/quotes/quotes\.asp)",
               [source, reserved](const httplib::Request& req, httplib::Response& res) {
                   ShareSymbol symbol = ParseSymbol(req.get_param_value("Symbol"));
                   if (!req.has_param("Symbol") || symbol.code.empty()) {
                       res.status = 404;
                       res.set_content(NotFoundPage(symbol.Key()), "text/html");
                       return;
                   }
                   const SourceAnswer answer = source->Lookup(symbol, false);
                   if (reserved && symbol.code == kCodeNoEnd && answer.outcome == Outcome::Found) {
                       const std::string name = EscapeHtml(symbol.Key(), kMaxShownName);
                       res.set_content(PageHead("Quote " + name) +
                                           QuoteTable(name,
                                                      "<TR><TD NOWRAP>Last</TD><TD>" +
                                                          answer.quote.price + "</TD></TR>\r\n",
                                                      answer.quote.change) +
                                           "</BODY></HTML>\r\n",
                                       "text/html");
                       return;
                   }
                   res.set_content(QuotePage(symbol, answer), "text/html");
               });

    server.Get(R"(/scripts/chrtsrv\.dll)", [source, reserved](const httplib::Request& req,
                                                              httplib::Response& res) {
        ShareSymbol symbol = ParseSymbol(req.get_param_value("Symbol"));
        int period = ChartPeriodOfQuery(req.get_param_value("C1"), req.get_param_value("C3"),
                                        req.get_param_value("E1"));
        if (symbol.code.empty() || period == 0 || (reserved && symbol.code == kCodeNoChart)) {
            res.status = 404;
            return;
        }
        if (reserved && symbol.code == kCodeBadChart) {
            res.set_content(NotFoundPage(symbol.Key()), "text/html");
            return;
        }
        // A share that is not found, or whose price is not known now, has no chart either.
        const SourceAnswer answer = source->Lookup(symbol, true);
        const std::vector<DatedClose> closes = answer.outcome == Outcome::Found
                                                   ? ClosesForPeriod(answer.quote.closes, period)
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
        res.set_content(std::string(gif.begin(), gif.end()), "image/gif");
    });
}

}  // namespace

void InstallRoutes(httplib::Server& server, QuoteSource& source, const ServerOptions& options) {
    // The caller keeps the source and the search.
    std::shared_ptr<ShareSearch> search;
    if (options.search != nullptr) search.reset(options.search, [](ShareSearch*) {});
    InstallRoutesOf(server, std::shared_ptr<QuoteSource>(&source, [](QuoteSource*) {}), options,
                    std::move(search));
}

void InstallRoutes(httplib::Server& server, const PriceModel& model, const ServerOptions& options) {
    std::shared_ptr<ShareSearch> search;
    if (options.search != nullptr) {
        search.reset(options.search, [](ShareSearch*) {});
    } else {
        search = std::make_shared<SimulatedSearch>();
    }
    InstallRoutesOf(server, std::make_shared<SimulatedSource>(model), options, std::move(search));
}

}  // namespace quotelark::quoteserver
