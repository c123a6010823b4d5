// Requests to the local quote server: the input is what a client sends on one connection, read
// by cpp-httplib's own request parsing and answered by the server's routes (up to a few
// requests on the kept connection). Only a request that names the server by its loopback address
// is answered. Every quote page the server answers with must be cut by
// the program's own rules as the server means it, and every search answer must be JSON of the
// search's shape.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzExpect.h"
#include "LocalService.h"
#include "NumberCheck.h"
#include "PriceModel.h"
#include "QuoteServer.h"
#include "ShareSearch.h"
#include "quotes/QuotePage.h"

using namespace quotelark;
using fuzz::Expect;

namespace {

// A connection whose client has sent the input and then closed its side.
class InputStream : public httplib::Stream {
  public:
    InputStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, std::size_t size) override {
        const std::size_t n = std::min(size, size_ - at_);
        std::memcpy(ptr, data_ + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char*, std::size_t size) override { return static_cast<ssize_t>(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 8642;
    }
    socket_t socket() const override { return INVALID_SOCKET; }
    bool AtEnd() const { return at_ >= size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class InputServer : public httplib::Server {
  public:
    bool Serve(InputStream& stream) {
        bool closed = false;
        process_request(stream, false, closed, nullptr);
        return !closed;
    }
};

// The quote page of a symbol, as the client cuts it.
void CheckQuotePage(const std::string& symbol, const httplib::Response& res) {
    const std::size_t colon = symbol.find(':');
    const std::string code = colon == std::string::npos ? symbol : symbol.substr(colon + 1);
    if (res.status != 200) {
        Expect(res.status == 404 && code.empty(), "only a symbol without a code is not found");
        return;
    }
    std::string price;
    const PriceCut cut = CutPrice(res.body, price);
    if (code == quoteserver::kCodeNoPage) {
        Expect(cut == PriceCut::PageMarkerMissing, "NOPAGE is no quote page");
    } else if (code == quoteserver::kCodeNoPrice) {
        Expect(cut == PriceCut::PriceMarkerMissing, "NOPRICE has no price");
    } else if (code == quoteserver::kCodeNoEnd) {
        Expect(cut == PriceCut::PriceEndMissing, "NOEND has no price end");
    } else if (code == quoteserver::kCodeEmpty) {
        Expect(cut == PriceCut::Found && price.empty(), "EMPTY has an empty price");
    } else {
        Expect(cut == PriceCut::Found, "any other code has a price the client finds");
        fuzz::CheckLeadingNumber(price);
        Expect(LeadingNumberValue(price) > 0, "a price above zero");
    }
}

// The answer of /search: 400 for a query outside the rules, else JSON that names the query and
// holds at most ten results, or a reason.
void CheckSearch(const httplib::Request& req, const httplib::Response& res) {
    const std::optional<std::string> query =
        req.has_param("q") ? quoteserver::TrimmedQuery(req.get_param_value("q")) : std::nullopt;
    if (!query) {
        Expect(res.status == 400, "a query outside 1 to 64 characters of text is refused");
        return;
    }
    Expect(res.status == 200 || res.status == 429 || res.status == 502,
           "a query is answered, refused for the limit, or failed");
    const nlohmann::json json = nlohmann::json::parse(res.body, nullptr, false);
    Expect(json.is_object(), "the answer is a JSON object");
    Expect(json.value("query", std::string("(none)")) == *query, "the answer names the query");
    if (res.status != 200) {
        Expect(json.contains("reason") && json["reason"].is_string(), "a refusal says why");
        return;
    }
    Expect(json["results"].is_array() && json["results"].size() <= quoteserver::kMaxSearchHits,
           "at most ten results");
    for (const auto& hit : json["results"]) {
        for (const char* field : {"code", "country", "symbol", "name", "exchange", "type"}) {
            Expect(hit.contains(field) && hit[field].is_string(), "each result has its fields");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quoteserver::PriceModel model(true, 1.0);  // frozen: the same answers each run
    InputServer server;
    quoteserver::InstallRoutes(server, model);
    server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        // Only requests that name the server on loopback are answered, and never with CORS
        // headers.
        if (!quoteserver::IsOwnHost(req.get_header_value("Host"), 8642)) {
            Expect(res.status >= 400 && res.body.empty(),
                   "another host gets 403, or the library's refusal, and nothing else");
        }
        for (const auto& [name, value] : res.headers) {
            Expect(name.rfind("Access-Control-", 0) != 0, "no CORS header");
        }
        // Requests that the library itself refuses (400 and the like) never reach the route.
        const bool routed = (req.method == "GET" || req.method == "HEAD") &&
                            (res.status == 200 || res.status == 404);
        if (routed && req.path == "/investor/quotes/quotes.asp") {
            CheckQuotePage(req.get_param_value("Symbol"), res);
        }
        // Only the search route answers JSON; a HEAD answer has no body to read.
        if (req.method == "GET" && req.path == "/search" &&
            res.get_header_value("Content-Type") == "application/json") {
            CheckSearch(req, res);
        }
    });
    InputStream stream(data, size);
    for (int requests = 0; requests < 4 && !stream.AtEnd(); ++requests) {
        if (!server.Serve(stream)) break;
    }
    return 0;
}
