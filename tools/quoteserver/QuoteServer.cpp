#include "QuoteServer.h"

#include <httplib.h>

#include <string_view>

#include "ChartGif.h"

namespace quotelark::quoteserver {

namespace {

constexpr std::size_t kMaxShownName = 64;

std::string EscapeHtml(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, kMaxShownName)) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
        }
    }
    return out;
}

struct Symbol {
    std::string country;
    std::string code;
    std::string Key() const { return country + ":" + code; }
};

// "GB:ABC" (the client sends the colon as %3A; the server has decoded it).
Symbol ParseSymbol(const std::string& symbol) {
    std::size_t colon = symbol.find(':');
    if (colon == std::string::npos) return {"", symbol};
    return {symbol.substr(0, colon), symbol.substr(colon + 1)};
}

std::string PageHead(const std::string& title) {
    return "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n";
}

std::string NotFoundPage(const std::string& what) {
    return PageHead("Not Found") + "<P>No quote for " + EscapeHtml(what) +
           ".</P>\r\n</BODY></HTML>\r\n";
}

// The page marker row, then the price row: the price starts 39 characters after the end of
// "<TD NOWRAP>Last" and ends at "</B>".
std::string QuoteTable(const std::string& name, const std::string& priceCell,
                       const std::string& change) {
    return "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=2>\r\n"
           "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP><B>" +
           name + "</B></TD></TR>\r\n" + priceCell +
           "<TR><TD NOWRAP>Change</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT>" + change +
           "</FONT></TD></TR>\r\n</TABLE>\r\n";
}

std::string PriceRow(const std::string& price) {
    return "<TR><TD NOWRAP>Last</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" + price +
           "</B></FONT></TD></TR>\r\n";
}

}  // namespace

std::string QuotePage(const std::string& country, const std::string& code, const PriceModel& model,
                      std::int64_t step) {
    const Symbol symbol{country, code};
    const std::string name = EscapeHtml(symbol.Key());
    if (code == kCodeNoPage) return NotFoundPage(symbol.Key());

    double price = model.PriceAt(symbol.Key(), step);
    double before = model.PriceAt(symbol.Key(), step - 1);
    char change[32];
    std::snprintf(change, sizeof change, "%+.2f", price - before);

    std::string priceRow = PriceRow(FormatPrice(price));
    if (code == kCodeNoPrice) priceRow.clear();
    if (code == kCodeEmpty) priceRow = PriceRow("");
    if (code == kCodeComma) priceRow = PriceRow(FormatPriceGrouped(price + 1000.0));
    if (code == kCodeNoEnd) {
        priceRow = "<TR><TD NOWRAP>Last</TD><TD>" + FormatPrice(price) + "</TD></TR>\r\n";
    }
    return PageHead("Quote " + name) + QuoteTable(name, priceRow, change) + "</BODY></HTML>\r\n";
}

int ChartPeriodOfQuery(const std::string& c1, const std::string& c3, const std::string& e1) {
    if (c1 == "0") return 1;
    if (c1 == "1" && c3 == "3") return 2;
    if (c1 == "1" && e1 == "1") return 3;
    return 0;
}

void InstallRoutes(httplib::Server& server, const PriceModel& model) {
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
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(PageHead("Quotelark") +
                            "<H1>Quotelark</H1>\r\n<P>Share prices in your system tray.</P>\r\n"
                            "<P>This is the local quote server: its prices are simulated.</P>\r\n"
                            "</BODY></HTML>\r\n",
                        "text/html");
    });

    server.Get(R"(/investor/quotes/quotes\.asp)", [&model](const httplib::Request& req,
                                                           httplib::Response& res) {
        Symbol symbol = ParseSymbol(req.get_param_value("Symbol"));
        if (!req.has_param("Symbol") || symbol.code.empty()) {
            res.status = 404;
            res.set_content(NotFoundPage(symbol.Key()), "text/html");
            return;
        }
        res.set_content(QuotePage(symbol.country, symbol.code, model, model.CurrentStep()),
                        "text/html");
    });

    server.Get(
        R"(/scripts/chrtsrv\.dll)", [&model](const httplib::Request& req, httplib::Response& res) {
            Symbol symbol = ParseSymbol(req.get_param_value("Symbol"));
            int period = ChartPeriodOfQuery(req.get_param_value("C1"), req.get_param_value("C3"),
                                            req.get_param_value("E1"));
            if (symbol.code.empty() || period == 0 || symbol.code == kCodeNoChart) {
                res.status = 404;
                return;
            }
            if (symbol.code == kCodeBadChart) {
                res.set_content(NotFoundPage(symbol.Key()), "text/html");
                return;
            }
            // A month of daily prices, a quarter of daily prices, a year of weekly ones: one step
            // of the model stands for a day here.
            static constexpr int kCounts[] = {0, 22, 65, 52};
            static constexpr int kSpacing[] = {0, 1, 1, 5};
            std::vector<double> prices =
                model.History(symbol.Key(), model.CurrentStep(), kCounts[period], kSpacing[period]);
            std::vector<std::uint8_t> gif = DrawChartGif(prices, period);
            if (gif.empty()) {
                res.status = 500;
                return;
            }
            res.set_content(std::string(gif.begin(), gif.end()), "image/gif");
        });
}

}  // namespace quotelark::quoteserver
