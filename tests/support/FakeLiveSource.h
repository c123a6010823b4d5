// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the public quote sources on a loopback port: the primary source's v8 chart
// answers and its cookie and crumb addresses, and the fallback's info and historical answers,
// in the shapes the real ones have. It counts every request by kind and share.
//
// Primary symbols served: AAPL (USD), VOD.L (GBp), 7203.T (JPY, priceHint 1), 6758.T (JPY,
// priceHint 0), BRK-B (USD, no priceHint), FLAKY.L (a price until Fail("FLAKY.L") is set),
// NOSUCH (not found), GUARD / GUARD.L (429 until asked with the cookie and crumb), HTML / HTML.L
// (a page that is not JSON), FAIL / FAIL.L (status 500), HANG.L (answers only when released), BIG.L
// and BIGCHUNKED.L (5 MiB bodies, with and without a length), SLOW*.L (answer after Release()), PX*
// (USD, 100.50, for benchmarks), HOURS (USD, with the regular trading period kHoursStart to
// kHoursEnd, New York time). Every other symbol answers like NOSUCH. The fallback knows every
// US symbol at "$1,217.91". HoldEveryAnswer() makes every address slow to answer, HoldRequest() one
// request of the test's choice. SetPrice() gives any symbol a price of the test's choice (USD, two
// decimals).
//
// The quote answer, /v7/finance/quote?symbols=A,B,C, holds an item for each of those symbols that
// the chart answer prices (AAPL, VOD.L, 7203.T, 6758.T, BRK-B, FLAKY.L, HOURS, PX*, a SetPrice()
// symbol; FLAKY.L until Fail()), from the same figures; it leaves out every other symbol and
// those given to LeaveOutOfQuotes(). It answers 401 without the cookie and crumb while
// quotesWantCrumb is set; quoteAnswer makes it a page that is not JSON ("html") or JSON that is
// no quote answer ("garbled"). SetMarketState() gives each item a marketState.
//
// The search answer, /v1/finance/search?q=QUERY, knows these queries (as the gateway sends them,
// folded): "vodafone" (London, Nasdaq, Xetra, Frankfurt, Mexico and over the counter), "dax" (an
// index, a Xetra ETF and a Nasdaq ETF), "eur usd" (currency pairs), "bitcoin" (crypto pairs),
// "moscow" (only exchanges outside the markets table, and a future), "many" (25 Nasdaq shares),
// "names" (a name to escape, a shortname only, no name), "fail" (status 500), "html" (a page that
// is not JSON), "guard" (429 until asked with the cookie and crumb). Any other query finds
// nothing. FailSearch() makes every search answer 500.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HttplibOnLoopback.h"

namespace quotelark::testing {

// The v8 chart answer: 'closes' are JSON values ("null" for a missing one), one a day from day
// 'firstDay' (days since 1970-01-01), each stamped at 09:30 exchange time.
inline std::string ChartJson(const std::string& symbol, const std::string& currency,
                             const std::string& price, const std::string& priceHint, int gmtOffset,
                             int firstDay, const std::vector<std::string>& closes) {
    std::string times, values;
    long long last = 0;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        last = (firstDay + static_cast<long long>(i)) * 86400 + 9 * 3600 + 1800 - gmtOffset;
        times += (i ? "," : "") + std::to_string(last);
        values += (i ? "," : "") + closes[i];
    }
    return R"({"chart":{"result":[{"meta":{"currency":")" + currency + R"(","symbol":")" + symbol +
           R"(","exchangeName":"X","instrumentType":"EQUITY","regularMarketTime":)" +
           std::to_string(last + 6 * 3600) + R"(,"gmtoffset":)" + std::to_string(gmtOffset) +
           R"(,"regularMarketPrice":)" + price +
           (priceHint.empty() ? "" : R"(,"priceHint":)" + priceHint) +
           R"(,"dataGranularity":"1d","range":"1y"},"timestamp":[)" + times +
           R"(],"indicators":{"quote":[{"close":[)" + values +
           R"(],"open":[],"volume":[]}],)"
           R"("adjclose":[{"adjclose":[)" +
           values + R"(]}]}}],"error":null}})";
}

// One quote of the search answer.
struct SearchQuote {
    std::string symbol, shortname, longname, exchange, exchDisp, quoteType, typeDisp;
};

// The search answer with these quotes, in the shape of the real one (names are not escaped:
// the fixtures hold none that need it).
inline std::string SearchAnswerJson(const std::vector<SearchQuote>& quotes) {
    std::string items;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const SearchQuote& q = quotes[i];
        auto field = [](const char* name, const std::string& value) {
            return value.empty() ? std::string()
                                 : std::string("\"") + name + "\":\"" + value + "\",";
        };
        items += std::string(i ? "," : "") + R"({"exchange":")" + q.exchange + "\"," +
                 field("shortname", q.shortname) + R"("quoteType":")" + q.quoteType +
                 R"(","symbol":")" + q.symbol + R"(","index":"quotes","score":)" +
                 std::to_string(30000 - 100 * static_cast<int>(i)) + R"(,"typeDisp":")" +
                 q.typeDisp + "\"," + field("longname", q.longname) + R"("exchDisp":")" +
                 q.exchDisp + R"(","isYahooFinance":true})";
    }
    return R"({"explains":[],"count":)" + std::to_string(quotes.size()) + R"(,"quotes":[)" + items +
           R"(],"news":[],"nav":[],"lists":[],"researchReports":[],"screenerFieldResults":[],)"
           R"("totalTime":21,"timeTakes":[{"name":"quotes","time":9}]})";
}

inline const char* const kNotFoundJson =
    R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})";

// n closes wandering around 'around', the one at 'nullAt' null.
inline std::vector<std::string> Closes(int n, double around, int nullAt = -1) {
    std::vector<std::string> closes;
    for (int i = 0; i < n; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", around + (i % 17) - 8 + i * 0.01);
        closes.push_back(i == nullAt ? "null" : text);
    }
    return closes;
}

inline constexpr int kFixtureLastDay = 20802;  // 2026-12-15
// The regular period of HOURS: 2026-12-15, 09:30 to 16:00 New York time.
inline constexpr long long kHoursStart = 20802LL * 86400 + 14 * 3600 + 1800;
inline constexpr long long kHoursEnd = kHoursStart + 6 * 3600 + 1800;
inline constexpr int kFixtureDays = 250;
inline constexpr int kFixtureFirstDay = kFixtureLastDay - kFixtureDays + 1;

class FakeLiveSource {
  public:
    static constexpr const char* kCookie = "A3=d=fakecookie";
    static constexpr const char* kCrumb = "Fk/crumb.1";

    FakeLiveSource() {
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // Headers and body in separate writes would each wait for the delayed acknowledgement.
        server_.set_tcp_nodelay(true);
        server_.Get(
            R"(/v8/finance/chart/([^/]+))",
            [this](const httplib::Request& req, httplib::Response& res) { Chart(req, res); });
        server_.Get("/v7/finance/quote", [this](const httplib::Request& req,
                                                httplib::Response& res) { Quotes(req, res); });
        server_.Get("/v1/finance/search", [this](const httplib::Request& req,
                                                 httplib::Response& res) { Search(req, res); });
        server_.Get("/fc", [this](const httplib::Request&, httplib::Response& res) {
            const int number = Note("cookie");
            Hold(number);
            res.status = 404;
            res.set_header("Set-Cookie", std::string(kCookie) + "; Path=/");
            res.set_content("<html>not here</html>", "text/html");
        });
        server_.Get(
            "/v1/test/getcrumb", [this](const httplib::Request& req, httplib::Response& res) {
                const int number = Note("crumb");
                Hold(number);
                if (crumbRefused) {
                    res.set_content("Too Many Requests", "text/plain");
                } else if (req.get_header_value("Cookie").find(kCookie) == std::string::npos) {
                    res.status = 403;
                } else {
                    res.set_content(kCrumb, "text/plain");
                }
            });
        server_.Get(R"(/nasdaq/api/quote/([^/]+)/info)", [this](const httplib::Request& req,
                                                                httplib::Response& res) {
            const int number = Note("info:" + req.matches[1].str());
            Hold(number);
            res.set_content(
                R"({"data":{"symbol":")" + req.matches[1].str() +
                    R"(","primaryData":{"lastSalePrice":"$1,217.91","netChange":"+1.20"}},"message":null,"status":{"rCode":200}})",
                "application/json");
        });
        server_.Get(R"(/nasdaq/api/quote/([^/]+)/historical)", [this](const httplib::Request& req,
                                                                      httplib::Response& res) {
            const int number = Note("history:" + req.matches[1].str());
            Hold(number);
            {
                std::lock_guard<std::mutex> guard(mutex_);
                lastHistoryQuery_ =
                    req.get_param_value("fromdate") + ".." + req.get_param_value("todate");
            }
            res.set_content(R"({"data":{"symbol":"X","totalRecords":3,"tradesTable":{"rows":[)"
                            R"({"date":"12/15/2026","close":"$1,217.91","volume":"1"},)"
                            R"({"date":"12/14/2026","close":"$1,201.00","volume":"1"},)"
                            R"({"date":"12/11/2026","close":"$1,190.50","volume":"1"}]}}})",
                            "application/json");
        });
        port_ = ServeOnLoopback(server_, thread_);
    }
    ~FakeLiveSource() {
        Release();
        StopServing(server_, thread_);
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string CookieBase() const { return Base() + "/fc"; }
    std::string NasdaqBase() const { return Base() + "/nasdaq"; }

    // Requests so far: "chart:AAPL", "cookie", "crumb", "info:FAIL", "history:FAIL".
    int Count(const std::string& what) const {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = counts_.find(what);
        return it == counts_.end() ? 0 : it->second;
    }
    int MostChartsAtOnce() const { return mostAtOnce_; }
    std::string LastChartQuery(const std::string& symbol) const {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = lastQuery_.find(symbol);
        return it == lastQuery_.end() ? "" : it->second;
    }
    std::string LastHistoryQuery() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return lastHistoryQuery_;
    }
    // From now on the symbol answers with this price.
    void SetPrice(const std::string& symbol, const std::string& price) {
        std::lock_guard<std::mutex> guard(mutex_);
        prices_[symbol] = price;
    }
    // From now on the symbol answers with status 500.
    void Fail(const std::string& symbol) {
        std::lock_guard<std::mutex> guard(mutex_);
        failing_.insert(symbol);
    }
    // From now on every answer, of every address, comes this long after its request (or at
    // Release()), and is then the usual one.
    void HoldEveryAnswer(std::chrono::milliseconds delay) { holdEvery_ = delay.count(); }
    // The answer to the n-th request from now on (1: the next one), of any address, comes only
    // at Release().
    void HoldRequest(int n) {
        std::lock_guard<std::mutex> guard(mutex_);
        heldRequest_ = requests_ + n;
    }
    // Lets the held answers (HANG.L, SLOW*.L, those of HoldEveryAnswer and HoldRequest) go.
    void Release() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
    }

    // The symbols of each quote answer asked, as the request gave them.
    std::vector<std::string> QuoteRequests() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return quoteRequests_;
    }
    // From now on the quote answer leaves the symbol out.
    void LeaveOutOfQuotes(const std::string& symbol) {
        std::lock_guard<std::mutex> guard(mutex_);
        leftOut_.insert(symbol);
    }
    void SetMarketState(const std::string& state) {
        std::lock_guard<std::mutex> guard(mutex_);
        marketState_ = state;
    }

    std::atomic<bool> crumbRefused{false};
    std::atomic<bool> quotesWantCrumb{false};
    std::string quoteAnswer;  // "", "html" or "garbled"; set before the quote answer is asked
    // From now on every search answers with status 500.
    std::atomic<bool> failSearch{false};

  private:
    // Counts the request; its number among all requests.
    int Note(const std::string& what) {
        std::lock_guard<std::mutex> guard(mutex_);
        ++counts_[what];
        return ++requests_;
    }
    void Hold(int number) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (number == heldRequest_) {
            releasedChanged_.wait(lock, [this] { return released_; });
            return;
        }
        const std::chrono::milliseconds delay(holdEvery_.load());
        if (delay <= std::chrono::milliseconds::zero()) return;
        releasedChanged_.wait_for(lock, delay, [this] { return released_; });
    }

    void Search(const httplib::Request& req, httplib::Response& res) {
        const std::string query = req.get_param_value("q");
        const bool withCrumb = req.get_param_value("crumb") == kCrumb &&
                               req.get_header_value("Cookie").find(kCookie) != std::string::npos;
        const int number = Note("search:" + query);
        Hold(number);
        const std::string json = "application/json";
        auto equity = [](const std::string& symbol, const std::string& name,
                         const std::string& exchange, const std::string& exchDisp) {
            return SearchQuote{symbol, name, name, exchange, exchDisp, "EQUITY", "Equity"};
        };
        std::vector<SearchQuote> quotes;
        if (failSearch || query == "fail") {
            res.status = 500;
            res.set_content(R"({"finance":{"result":null,"error":{"code":"Internal Server Error",)"
                            R"("description":"search failed"}}})",
                            json);
            return;
        } else if (query == "html") {
            res.set_content("<!doctype html><html><body>Please wait</body></html>", "text/html");
            return;
        } else if (query == "guard" && !withCrumb) {
            res.status = 429;
            res.set_content("Too Many Requests", "text/plain");
            return;
        } else if (query == "guard") {
            quotes = {equity("GRD.L", "Guard Holdings plc", "LSE", "London")};
        } else if (query == "vodafone") {
            quotes = {
                {"VOD.L", "VODAFONE GROUP PLC", "Vodafone Group Public Limited Company", "LSE",
                 "London", "EQUITY", "Equity"},
                {"VOD", "Vodafone Group Plc", "Vodafone Group Public Limited Company", "NMS",
                 "NASDAQ", "EQUITY", "Equity"},
                {"VODPF", "VODAFONE GROUP PLC", "", "PNK", "OTC Markets", "EQUITY", "Equity"},
                equity("VODI.DE", "Vodafone Group Plc", "GER", "XETRA"),
                equity("VODI.F", "Vodafone Group Plc", "FRA", "Frankfurt"),
                equity("VOD.MX", "Vodafone Group Plc", "MEX", "Mexico"),
            };
        } else if (query == "dax") {
            quotes = {
                {"^GDAXI", "DAX PERFORMANCE-INDEX", "", "GER", "XETRA", "INDEX", "Index"},
                {"EXS1.DE", "iShares Core DAX UCITS ETF (DE)", "", "GER", "XETRA", "ETF", "ETF"},
                {"DAX", "Global X DAX Germany ETF", "Global X DAX Germany ETF", "NMS", "NASDAQ",
                 "ETF", "ETF"},
            };
        } else if (query == "eur usd") {
            quotes = {
                {"EURUSD=X", "EUR/USD", "", "CCY", "CCY", "CURRENCY", "Currency"},
                {"EUR=X", "USD/EUR", "", "CCY", "CCY", "CURRENCY", "Currency"},
            };
        } else if (query == "bitcoin") {
            quotes = {
                {"BTC-USD", "Bitcoin USD", "", "CCC", "CCC", "CRYPTOCURRENCY", "Cryptocurrency"},
                {"BTC-EUR", "Bitcoin EUR", "", "CCC", "CCC", "CRYPTOCURRENCY", "Cryptocurrency"},
            };
        } else if (query == "moscow") {
            quotes = {
                {"IMOEX.ME", "MOEX Russia Index", "", "MCX", "MOEX", "INDEX", "Index"},
                equity("SBER.ME", "Sberbank of Russia", "MCX", "MOEX"),
                {"GC=F", "Gold", "", "CMX", "COMEX", "FUTURE", "Futures"},
            };
        } else if (query == "many") {
            for (int i = 1; i <= 25; ++i) {
                quotes.push_back(equity("MANY" + std::to_string(i),
                                        "Many Corp " + std::to_string(i), "NMS", "NASDAQ"));
            }
        } else if (query == "names") {
            res.set_content(
                R"({"count":3,"quotes":[)"
                R"({"exchange":"PAR","shortname":"CAFE NOIR","quoteType":"EQUITY","symbol":"CAFE.PA",)"
                R"("longname":"Caf\u00e9 \"Noir\" \\ <b>&</b>","exchDisp":"Paris","typeDisp":"Equity"},)"
                R"({"exchange":"PAR","shortname":"SHORT ONLY SA","quoteType":"EQUITY","symbol":"SHRT.PA"},)"
                R"({"exchange":"PAR","quoteType":"EQUITY","symbol":"NONAME.PA"},)"
                R"({"exchange":"PAR","shortname":"no symbol","quoteType":"EQUITY"}],"news":[]})",
                json);
            return;
        }
        res.set_content(SearchAnswerJson(quotes), json);
    }

    // The figures of a symbol the chart answer prices: currency, price, priceHint, offset and
    // closes. Under the lock.
    struct Fixture {
        std::string currency, price, hint;
        int gmtOffset = 0;
        std::vector<std::string> closes;
    };
    std::optional<Fixture> FixtureOf(const std::string& symbol) const {
        if (auto it = prices_.find(symbol); it != prices_.end()) {
            return Fixture{"USD", it->second, "2", -18000, Closes(kFixtureDays, 100)};
        }
        if (symbol == "AAPL")
            return Fixture{"USD", "231.4", "2", -18000, Closes(kFixtureDays, 230, 100)};
        if (symbol == "VOD.L") return Fixture{"GBp", "72.46", "2", 0, Closes(kFixtureDays, 72)};
        if (symbol == "7203.T")
            return Fixture{"JPY", "2875.5", "1", 32400, Closes(kFixtureDays, 2870)};
        if (symbol == "6758.T")
            return Fixture{"JPY", "3120.4", "0", 32400, Closes(kFixtureDays, 3100)};
        if (symbol == "BRK-B")
            return Fixture{"USD", "502.1", "", -18000, Closes(kFixtureDays, 500)};
        if (symbol == "FLAKY.L") return Fixture{"GBp", "150.25", "2", 0, Closes(kFixtureDays, 150)};
        if (symbol == "HOURS") return Fixture{"USD", "42.5", "2", -18000, Closes(kFixtureDays, 42)};
        if (symbol.rfind("PX", 0) == 0) {
            return Fixture{"USD", "100.5", "2", -18000, Closes(kFixtureDays, 100)};
        }
        return std::nullopt;
    }

    void Quotes(const httplib::Request& req, httplib::Response& res) {
        const std::string symbols = req.get_param_value("symbols");
        const bool withCrumb = req.get_param_value("crumb") == kCrumb &&
                               req.get_header_value("Cookie").find(kCookie) != std::string::npos;
        const int number = Note("quote");
        {
            std::lock_guard<std::mutex> guard(mutex_);
            quoteRequests_.push_back(symbols);
        }
        Hold(number);
        const std::string json = "application/json";
        if (quotesWantCrumb && !withCrumb) {
            res.status = 401;
            res.set_content(
                R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Crumb"}}})",
                json);
            return;
        }
        if (quoteAnswer == "html") {
            res.set_content("<!doctype html><html><body>Please wait</body></html>", "text/html");
            return;
        }
        if (quoteAnswer == "garbled") {
            res.set_content(R"({"quoteResponse":{"resul":[{"symbol":"AAPL"}]}})", json);
            return;
        }
        std::string items;
        std::lock_guard<std::mutex> guard(mutex_);
        for (std::size_t at = 0; at <= symbols.size();) {
            std::size_t end = symbols.find(',', at);
            if (end == std::string::npos) end = symbols.size();
            const std::string symbol = symbols.substr(at, end - at);
            at = end + 1;
            const std::optional<Fixture> f = FixtureOf(symbol);
            if (!f || leftOut_.count(symbol) > 0 || failing_.count(symbol) > 0) continue;
            // As the chart answer has them: the price made at the last day's close time, the
            // close of the day before as the previous close.
            const long long last =
                (kFixtureFirstDay + static_cast<long long>(f->closes.size()) - 1) * 86400 +
                9 * 3600 + 1800 - f->gmtOffset;
            items +=
                std::string(items.empty() ? "" : ",") +
                R"({"language":"en-US","region":"US","quoteType":"EQUITY","typeDisp":"Equity",)"
                R"("currency":")" +
                f->currency + R"(","exchange":"X","shortName":"Fixture",)" +
                (marketState_.empty() ? "" : R"("marketState":")" + marketState_ + R"(",)") +
                R"("exchangeTimezoneName":"X","gmtOffSetMilliseconds":)" +
                std::to_string(f->gmtOffset * 1000LL) + R"(,"regularMarketPrice":)" + f->price +
                (f->hint.empty() ? "" : R"(,"priceHint":)" + f->hint) + R"(,"regularMarketTime":)" +
                std::to_string(last + 6 * 3600) + R"(,"regularMarketPreviousClose":)" +
                f->closes[f->closes.size() - 2] + R"(,"fullExchangeName":"X","symbol":")" + symbol +
                R"("})";
        }
        res.set_content(R"({"quoteResponse":{"result":[)" + items + R"(],"error":null}})", json);
    }

    void Chart(const httplib::Request& req, httplib::Response& res) {
        const std::string symbol = req.matches[1].str();
        const bool withCrumb = req.get_param_value("crumb") == kCrumb &&
                               req.get_header_value("Cookie").find(kCookie) != std::string::npos;
        bool failing = false;
        int number = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++counts_["chart:" + symbol];
            number = ++requests_;
            lastQuery_[symbol] = req.target;
            failing = failing_.count(symbol) > 0;
            mostAtOnce_ = std::max(mostAtOnce_.load(), ++atOnce_);
        }
        struct Leave {
            FakeLiveSource* self;
            ~Leave() {
                std::lock_guard<std::mutex> guard(self->mutex_);
                --self->atOnce_;
            }
        } leave{this};
        Hold(number);

        const std::string json = "application/json";
        std::optional<Fixture> fixture;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            fixture = FixtureOf(symbol);
        }
        if (fixture && !failing) {
            std::string chart = ChartJson(symbol, fixture->currency, fixture->price, fixture->hint,
                                          fixture->gmtOffset, kFixtureFirstDay, fixture->closes);
            if (symbol == "HOURS") {
                auto period = [](const char* name, long long start, long long end) {
                    return std::string("\"") + name + R"(":{"timezone":"EST","start":)" +
                           std::to_string(start) + R"(,"end":)" + std::to_string(end) +
                           R"(,"gmtoffset":-18000})";
                };
                const std::string range = R"("range":"1y")";
                chart.replace(chart.find(range), range.size(),
                              range + R"(,"currentTradingPeriod":{)" +
                                  period("pre", kHoursStart - 5 * 3600 - 1800, kHoursStart) + "," +
                                  period("regular", kHoursStart, kHoursEnd) + "," +
                                  period("post", kHoursEnd, kHoursEnd + 4 * 3600) + "}");
            }
            res.set_content(chart, json);
        } else if (failing || symbol == "FAIL" || symbol == "FAIL.L") {
            res.status = 500;
            res.set_content(
                R"({"chart":{"result":null,"error":{"code":"Internal","description":"x"}}})", json);
        } else if (symbol == "GUARD" || symbol == "GUARD.L") {
            if (withCrumb) {
                res.set_content(ChartJson(symbol, "USD", "55.5", "2", -18000, kFixtureFirstDay,
                                          Closes(kFixtureDays, 55)),
                                json);
            } else {
                res.status = 429;
                res.set_content("Too Many Requests", "text/plain");
            }
        } else if (symbol == "HTML" || symbol == "HTML.L") {
            res.set_content("<!doctype html><html><body>Please wait</body></html>", "text/html");
        } else if (symbol == "HANG.L" || symbol.rfind("SLOW", 0) == 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            releasedChanged_.wait_for(lock, std::chrono::seconds(symbol == "HANG.L" ? 30 : 10),
                                      [this] { return released_; });
            lock.unlock();
            res.set_content(ChartJson(symbol, "GBp", "10", "2", 0, kFixtureFirstDay, Closes(5, 10)),
                            json);
        } else if (symbol == "BIG.L") {
            res.set_content(std::string(5 << 20, ' ') + "{}", json);
        } else if (symbol == "BIGCHUNKED.L") {
            res.set_chunked_content_provider(json, [](std::size_t offset, httplib::DataSink& sink) {
                const std::string block(64 << 10, ' ');
                if (offset >= (5u << 20)) {
                    sink.done();
                } else {
                    sink.write(block.data(), block.size());
                }
                return true;
            });
        } else {
            res.status = 404;
            res.set_content(kNotFoundJson, json);
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    std::map<std::string, int> counts_;
    int requests_ = 0;     // of every address
    int heldRequest_ = 0;  // the number of the request held until Release(); 0: none
    std::map<std::string, std::string> lastQuery_;
    std::string lastHistoryQuery_;
    std::set<std::string> failing_;
    std::map<std::string, std::string> prices_;
    std::vector<std::string> quoteRequests_;
    std::set<std::string> leftOut_;
    std::string marketState_;
    int atOnce_ = 0;
    std::atomic<int> mostAtOnce_{0};
    std::atomic<long long> holdEvery_{0};  // milliseconds
};

}  // namespace quotelark::testing
