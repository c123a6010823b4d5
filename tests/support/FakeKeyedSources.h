// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the keyed quote services on one loopback port, in the shapes their answers
// have: Finnhub under /finnhub (/api/v1/quote, /api/v1/stock/candle; key in X-Finnhub-Token),
// Twelve Data under /twelvedata (/quote, /time_series; key in "Authorization: apikey KEY"),
// Alpha Vantage under /alphavantage (/query?function=GLOBAL_QUOTE|TIME_SERIES_DAILY; key in
// apikey=). A wrong or missing key is answered as each service answers it. Every symbol is known
// at its service's price (Finnhub 111.11, Twelve Data 222.22, Alpha Vantage 333.33) but NOSUCH
// (and NOSUCH.L, NOSUCH.LON), which each answers as it answers an unknown one. SetMode() makes a
// service answer every request over its limits, with an HTML page, or with a price of 0.
// Twelve Data's /quote takes several symbols (symbol=A,B,C) and answers an object with each
// one's quote (or error) under its symbol, leaving out those that begin with GONE; its mode
// Garbled makes such an answer a list.
//
// Under /refusing it also stands in for the chart source refusing everything: 401 for each chart
// answer and for the crumb, the cookie address as the real one (404 with a cookie).
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttplibOnLoopback.h"

namespace quotelark::testing {

// Serves canned answers over HTTP from a thread of its own, on a port chosen as the object is
// built. A keyed request takes the same path throughout: it is counted and its query recorded, its
// key is compared, the service's mode is applied, and only then is an answer built for the symbol
// or function. The routes under /refusing look at neither key nor mode. Tests set modes and read
// the records from their own thread while the server's workers handle requests, so both sides
// reach the shared maps under one mutex.
class FakeKeyedSources {
  public:
    // The three keys differ, so a key sent to the wrong service is refused just as a wrong one is.
    static constexpr const char* kFinnhubKey = "fh-key-5e1f7a";
    static constexpr const char* kTwelveDataKey = "td-key-8c2d4b";
    static constexpr const char* kAlphaVantageKey = "av-key-3f9e0d";

    // OverLimit and HtmlPage replace quotes and price series alike. ZeroPrice changes quotes only,
    // and Garbled only Twelve Data's answer for several symbols; elsewhere these two act like
    // Normal.
    enum class Mode { Normal, OverLimit, HtmlPage, ZeroPrice, Garbled };

    FakeKeyedSources() {
        // httplib takes ownership of the pool, hence the bare new. With eight workers, handlers
        // can run at the same time, so whatever they share needs the lock.
        server_.new_task_queue = [] { return new httplib::ThreadPool(8); };
        // Without this, small answers could be held back while the socket waits to fill a packet,
        // which would slow every test.
        server_.set_tcp_nodelay(true);
        server_.Get("/finnhub/api/v1/quote",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        FinnhubQuote(req, res);
                    });
        server_.Get("/finnhub/api/v1/stock/candle", [this](const httplib::Request& req,
                                                           httplib::Response& res) {
            // A false result means the refusal is already written to res, so the handler must
            // return without touching it.
            if (!FinnhubAllowed("candle", req, res)) return;
            // The lists c and t run in parallel, oldest first: 10.5 belongs to 2026-12-11 and 12
            // to 2026-12-15. The symbol is not looked at, so NOSUCH gets these candles too.
            res.set_content(R"({"c":[10.5,11.25,12],"h":[],"l":[],"o":[],"s":"ok","t":[)" +
                                Times() + R"(],"v":[]})",
                            "application/json");
        });
        server_.Get("/twelvedata/quote", [this](const httplib::Request& req,
                                                httplib::Response& res) { TwelveQuote(req, res); });
        server_.Get("/twelvedata/time_series", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
            if (!TwelveAllowed("time_series", req, res)) return;
            // The values run newest first, the reverse of Finnhub's candles, and prices are
            // strings. The requested symbol is echoed in meta but does not change the values.
            res.set_content(
                R"({"meta":{"symbol":")" + req.get_param_value("symbol") +
                    R"(","interval":"1day","currency":"GBp","exchange_timezone":"Europe/London","exchange":"LSE","mic_code":"XLON","type":"Common Stock"},"values":[)"
                    R"({"datetime":"2026-12-15","open":"221","high":"223","low":"220","close":"222.22","volume":"100"},)"
                    R"({"datetime":"2026-12-14","open":"219","high":"221","low":"218","close":"220.5","volume":"100"},)"
                    R"({"datetime":"2026-12-11","open":"218","high":"220","low":"217","close":"219","volume":"100"}],"status":"ok"})",
                "application/json");
        });
        server_.Get(
            "/alphavantage/query",
            [this](const httplib::Request& req, httplib::Response& res) { AlphaQuery(req, res); });
        server_.Get(R"(/refusing/v8/finance/chart/([^/]+))", [this](const httplib::Request&,
                                                                    httplib::Response& res) {
            // Noted without the request, so Count() rises while Queries() stays empty for the
            // refusing kinds.
            Note("refusing:chart");
            res.status = 401;
            res.set_content(
                R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"User is unable to access this feature"}}})",
                "application/json");
        });
        server_.Get("/refusing/fc", [this](const httplib::Request&, httplib::Response& res) {
            Note("refusing:cookie");
            res.status = 404;
            // The cookie comes with a 404, so a client has to take it from a failed answer. Its
            // name ends at the first equals sign: A3, with the value d=refused.
            res.set_header("Set-Cookie", "A3=d=refused; Path=/");
            res.set_content("<html>not here</html>", "text/html");
        });
        server_.Get("/refusing/v1/test/getcrumb",
                    [this](const httplib::Request&, httplib::Response& res) {
                        Note("refusing:crumb");
                        res.status = 401;
                        res.set_content("Unauthorized", "text/plain");
                    });
        // Comes last, because every route must be registered before the first request can arrive.
        // The mutex and the maps are ready by then, as members are built before the constructor's
        // body runs.
        port_ = ServeOnLoopback(server_, thread_);
    }
    // Serving is stopped in the body, before any member is destroyed. The maps and the mutex are
    // declared after server_ and thread_, so they would otherwise be destroyed first, while
    // handlers could still be using them.
    ~FakeKeyedSources() { StopServing(server_, thread_); }
    // The routes hold this object's address, so it must stay where it was built. Deleting the copy
    // operations also leaves it without a move.
    FakeKeyedSources(const FakeKeyedSources&) = delete;
    FakeKeyedSources& operator=(const FakeKeyedSources&) = delete;

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string FinnhubBase() const { return Base() + "/finnhub"; }
    std::string TwelveDataBase() const { return Base() + "/twelvedata"; }
    std::string AlphaVantageBase() const { return Base() + "/alphavantage"; }
    std::string RefusingChartBase() const { return Base() + "/refusing"; }
    // The complete address of the cookie route, not a prefix: the route matches this path exactly,
    // so nothing may be appended.
    std::string RefusingCookieBase() const { return Base() + "/refusing/fc"; }

    // "finnhub", "twelvedata" or "alphavantage".
    void SetMode(const std::string& service, Mode mode) {
        // A mode lasts until it is set again. One request may read it more than once, so change it
        // between requests. A misspelled service is stored but never looked up, which leaves the
        // real one unchanged.
        std::lock_guard<std::mutex> guard(mutex_);
        modes_[service] = mode;
    }
    // Requests by kind ("finnhub:quote", "twelvedata:time_series", "alphavantage:GLOBAL_QUOTE",
    // "refusing:chart").
    int Count(const std::string& what) const {
        std::lock_guard<std::mutex> guard(mutex_);
        // A kind never requested gives 0, and so does a misspelled one. Refused requests count as
        // well, since they are noted before the key is checked.
        auto found = counts_.find(what);
        return found == counts_.end() ? 0 : found->second;
    }
    // The query of each request of a kind, in order.
    std::vector<std::string> Queries(const std::string& what) const {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = queries_.find(what);
        // Returns a copy made under the lock, so the caller can walk through it while more
        // requests come in.
        return found == queries_.end() ? std::vector<std::string>{} : found->second;
    }

  private:
    void Note(const std::string& what, const httplib::Request* req = nullptr) {
        std::lock_guard<std::mutex> guard(mutex_);
        // The count and the query are written under one lock, so for the keyed kinds a reader
        // never finds one without the other.
        ++counts_[what];
        if (req != nullptr) {
            std::string query;
            // httplib has already decoded the parameters and keeps them sorted by name, so
            // symbol=A&resolution=D is recorded as resolution=D&symbol=A. Compare against that
            // order, not the order sent.
            for (const auto& [name, value] : req->params) {
                query += (query.empty() ? "" : "&") + name + "=" + value;
            }
            queries_[what].push_back(query);
        }
    }
    Mode ModeOf(const std::string& service) const {
        // Locks for itself, so it must not be called with mutex_ held: the mutex is not recursive,
        // and the handler would deadlock.
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = modes_.find(service);
        return found == modes_.end() ? Mode::Normal : found->second;
    }
    // The gaps are 259200 s, three days across a weekend, and then 86400 s, one day. The number of
    // times must match the number of closes in the candle answer.
    static std::string Times() {
        // 2026-12-11, -14, -15 at 21:00 UTC
        return "1797022800,1797282000,1797368400";
    }
    static void Html(httplib::Response& res) {
        // The status is left alone and goes out as 200, so a client can tell this page from an
        // answer only by its type or content.
        res.set_content("<!DOCTYPE html><html><body>Please enable cookies.</body></html>",
                        "text/html");
    }

    // Whether the service is set to answer as usual; otherwise its answer for the mode it is set
    // to is given: over its limits (the status, where it is not 200, and the JSON it says that
    // with) or an HTML page.
    bool InNormalMode(const std::string& service, httplib::Response& res, int overLimitStatus,
                      const std::string& overLimitJson) {
        switch (ModeOf(service)) {
            case Mode::OverLimit:
                if (overLimitStatus != 200) res.status = overLimitStatus;
                res.set_content(overLimitJson, "application/json");
                return false;
            case Mode::HtmlPage:
                Html(res);
                return false;
            // ZeroPrice and Garbled arrive here too; the code that builds the quotes deals with
            // them.
            default:
                return true;
        }
    }

    bool FinnhubAllowed(const std::string& kind, const httplib::Request& req,
                        httplib::Response& res) {
        Note("finnhub:" + kind, &req);
        // A missing header reads as an empty string and is refused like a wrong key. This comes
        // before the mode, so a wrong key gets 401 even when the service is over its limits.
        if (req.get_header_value("X-Finnhub-Token") != kFinnhubKey) {
            res.status = 401;
            res.set_content(R"({"error":"Invalid API key."})", "application/json");
            return false;
        }
        return InNormalMode(
            "finnhub", res, 429,
            R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})");
    }
    void FinnhubQuote(const httplib::Request& req, httplib::Response& res) {
        if (!FinnhubAllowed("quote", req, res)) return;
        const std::string symbol = req.get_param_value("symbol");
        // Matches at position 0 only: NOSUCH.L counts as unknown, XNOSUCH does not. An unknown
        // symbol and a zero price get the same answer here, so a client cannot tell them apart.
        if (symbol.rfind("NOSUCH", 0) == 0 || ModeOf("finnhub") == Mode::ZeroPrice) {
            res.set_content(R"({"c":0,"d":null,"dp":null,"h":0,"l":0,"o":0,"pc":0,"t":0})",
                            "application/json");
            return;
        }
        // The figures agree with each other: 111.11 - 111.69 is -0.58, which is -0.5193% of
        // 111.69.
        res.set_content(
            R"({"c":111.11,"d":-0.58,"dp":-0.5193,"h":112.4,"l":110.9,"o":111.69,"pc":111.69,"t":1797368400})",
            "application/json");
    }

    bool TwelveAllowed(const std::string& kind, const httplib::Request& req,
                       httplib::Response& res) {
        Note("twelvedata:" + kind, &req);
        // Its errors come with status 200 and the code in the body.
        if (req.get_header_value("Authorization") != std::string("apikey ") + kTwelveDataKey) {
            res.set_content(
                R"({"code":401,"message":"**apikey** parameter is incorrect or not specified. You can get your free API key instantly following this link: https://twelvedata.com/apikey. If you believe that everything is correct, you can contact us at https://twelvedata.com/contact/customer","status":"error"})",
                "application/json");
            return false;
        }
        // Passing 200 makes InNormalMode leave the status alone, so only the code in the body
        // reports the limit.
        return InNormalMode(
            "twelvedata", res, 200,
            R"({"code":429,"message":"You have run out of API credits for the current minute. 9 API credits were used, with the current limit being 8. Wait for the next minute or consider switching to a higher tier plan at https://twelvedata.com/pricing","status":"error"})");
    }
    // One symbol's quote of Twelve Data, or its error for an unknown one.
    std::string TwelveQuoteJson(const std::string& symbol) const {
        if (symbol.rfind("NOSUCH", 0) == 0) {
            return R"({"code":404,"message":"**symbol** or **figi** parameter is missing or invalid. Please provide a valid symbol according to API documentation: https://twelvedata.com/docs#reference-data","status":"error"})";
        }
        // Only close turns to 0. The other fields keep their values, such as previous_close at
        // 220.5, so a client must judge the price by close itself.
        const std::string close = ModeOf("twelvedata") == Mode::ZeroPrice ? "0" : "222.22";
        return R"({"symbol":")" + symbol +
               R"(","name":"Fixture Group PLC","exchange":"LSE","mic_code":"XLON","currency":"GBp","datetime":"2026-12-15","timestamp":1797321600,"last_quote_at":1797350400,"open":"220.8","high":"223.1","low":"220.1","close":")" +
               close +
               R"(","volume":"41234567","previous_close":"220.5","change":"1.72","percent_change":"0.78005","average_volume":"50123456","is_market_open":false,"fifty_two_week":{"low":"60.1","high":"230.4","low_change":"1","high_change":"-8","low_change_percent":"1","high_change_percent":"-3","range":"60.1 - 230.4"}})";
    }
    void TwelveQuote(const httplib::Request& req, httplib::Response& res) {
        if (!TwelveAllowed("quote", req, res)) return;
        const std::string symbols = req.get_param_value("symbol");
        // A single symbol gets its bare quote, not keyed by symbol. GONE and Garbled have no
        // effect on this path.
        if (symbols.find(',') == std::string::npos) {
            res.set_content(TwelveQuoteJson(symbols), "application/json");
            return;
        }
        // Read once for the whole answer, so that the keys and the outer brackets agree even if
        // the mode changes meanwhile.
        const bool garbled = ModeOf("twelvedata") == Mode::Garbled;
        std::string all;
        // For A,B the passes start at 0 and 2, and the next start, 4, is past the size of 3.
        // Because of <=, a trailing comma yields one more, empty symbol.
        for (std::size_t at = 0; at <= symbols.size();) {
            std::size_t end = symbols.find(',', at);
            if (end == std::string::npos) end = symbols.size();
            const std::string symbol = symbols.substr(at, end - at);
            // Moves on before the GONE check, as its continue would otherwise repeat the same
            // symbol for ever.
            at = end + 1;
            if (symbol.rfind("GONE", 0) == 0) continue;
            // The comma depends on what has been added so far, not on the position, so leaving out
            // the first symbol leaves no stray comma. If all are left out, the answer is an empty
            // object.
            all += (all.empty() ? "" : ",") + (garbled ? std::string() : "\"" + symbol + "\":") +
                   TwelveQuoteJson(symbol);
        }
        res.set_content(garbled ? "[" + all + "]" : "{" + all + "}", "application/json");
    }

    void AlphaQuery(const httplib::Request& req, httplib::Response& res) {
        const std::string function = req.get_param_value("function");
        // The function is part of the kind, so even a request for an unknown function is counted,
        // under the name it asked for.
        Note("alphavantage:" + function, &req);
        // Its answers are 200 whatever is wrong.
        if (req.get_param_value("apikey") != kAlphaVantageKey) {
            res.set_content(
                R"({"Error Message":"the parameter apikey is invalid or missing. Please claim your free API key on (https://www.alphavantage.co/support/#api-key). It should take less than 20 seconds."})",
                "application/json");
            return;
        }
        // The mode comes before the function and the symbol, so a service over its limits gives
        // the same answer to any request with the right key.
        switch (ModeOf("alphavantage")) {
            case Mode::OverLimit:
                res.set_content(
                    R"({"Information":"We have detected your API key as )" +
                        std::string(kAlphaVantageKey) +
                        R"( and our standard API rate limit is 25 requests per day. Please subscribe to any of the premium plans at https://www.alphavantage.co/premium/ to instantly remove all daily rate limits."})",
                    "application/json");
                return;
            case Mode::HtmlPage:
                Html(res);
                return;
            default:
                break;
        }
        const std::string symbol = req.get_param_value("symbol");
        if (function == "GLOBAL_QUOTE") {
            if (symbol.rfind("NOSUCH", 0) == 0) {
                // An unknown symbol is no error here: the usual wrapper comes back with nothing in
                // it.
                res.set_content(R"({"Global Quote":{}})", "application/json");
                return;
            }
            const std::string price =
                ModeOf("alphavantage") == Mode::ZeroPrice ? "0.0000" : "333.3300";
            res.set_content(
                R"({"Global Quote":{"01. symbol":")" + symbol +
                    R"(","02. open":"330.0000","03. high":"334.0000","04. low":"329.5000","05. price":")" +
                    price +
                    R"(","06. volume":"3623817","07. latest trading day":"2026-12-15","08. previous close":"330.1000","09. change":"3.2300","10. change percent":"0.9785%"}})",
                "application/json");
        } else if (function == "TIME_SERIES_DAILY") {
            // The delimiter J is needed because the text holds a closing parenthesis followed by a
            // quote, after Daily, which would end a plain raw string early. The symbol is echoed,
            // not checked, so NOSUCH gets a series too.
            res.set_content(
                R"J({"Meta Data":{"1. Information":"Daily Prices (open, high, low, close) and Volumes","2. Symbol":")J" +
                    symbol +
                    R"J(","3. Last Refreshed":"2026-12-15","4. Output Size":"Compact","5. Time Zone":"US/Eastern"},"Time Series (Daily)":{)J"
                    R"("2026-12-15":{"1. open":"330.0000","2. high":"334.0000","3. low":"329.5000","4. close":"333.3300","5. volume":"3623817"},)"
                    R"("2026-12-14":{"1. open":"328.0000","2. high":"331.0000","3. low":"327.5000","4. close":"330.1000","5. volume":"3123817"},)"
                    R"("2026-12-11":{"1. open":"327.0000","2. high":"329.0000","3. low":"326.5000","4. close":"328.0000","5. volume":"2923817"}}})",
                "application/json");
        } else {
            res.set_content(
                "{\"Error Message\":\"This API function (" + function + ") does not exist.\"}",
                "application/json");
        }
    }

    httplib::Server server_;
    std::thread thread_;
    // Written once in the constructor and only read afterwards, so it needs no lock.
    int port_ = 0;
    // Guards the three maps below. It is mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, Mode> modes_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::vector<std::string>> queries_;
};

}  // namespace quotelark::testing
