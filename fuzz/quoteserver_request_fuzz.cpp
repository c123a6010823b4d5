// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to the local quote server's routes: the input is what a client sends on one
// connection (up to a few requests), read here as the HTTP server hands requests to the routes
// (method, path and query decoded, headers), and answered by the server's own router. Only a
// request that names the server by its loopback address is answered. Every quote page the server
// answers with must be cut by the program's own rules as the server means it, and every search
// answer must be JSON of the search's shape.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzExpect.h"
#include "HttpExchange.h"
#include "LocalService.h"
#include "NumberCheck.h"
#include "PriceModel.h"
#include "QuoteServer.h"
#include "SearchSource.h"
#include "quotes/QuotePage.h"

using namespace quotelark;
using fuzz::Expect;
using quoteserver::HttpRequest;
using quoteserver::HttpResponse;

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX and, in a query, '+' as the server's HTTP library decodes them; any byte may result.
std::string Decoded(std::string_view text, bool query) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += (query && text[i] == '+') ? ' ' : text[i];
        }
    }
    return out;
}

// The next line of the input, without its end ("\r\n" or "\n"); none at the input's end.
std::optional<std::string_view> NextLine(std::string_view& input) {
    if (input.empty()) return std::nullopt;
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// One request: "METHOD TARGET VERSION", then "Name: value" lines up to an empty one. None when
// the request line is not of that shape (the HTTP library answers such a request itself).
std::optional<HttpRequest> NextRequest(std::string_view& input) {
    const std::optional<std::string_view> first = NextLine(input);
    if (!first) return std::nullopt;
    const std::size_t space = first->find(' ');
    const std::size_t last = first->rfind(' ');
    if (space == std::string_view::npos || last == space) return std::nullopt;
    HttpRequest request;
    request.method = std::string(first->substr(0, space));
    const std::string_view target = first->substr(space + 1, last - space - 1);
    const std::size_t question = target.find('?');
    request.path = Decoded(target.substr(0, question), false);
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
            const std::size_t equals = pair.find('=');
            request.params.emplace_back(
                Decoded(pair.substr(0, equals), true),
                equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1), true));
        }
    }
    while (const std::optional<std::string_view> line = NextLine(input)) {
        if (line->empty()) break;
        const std::size_t colon = line->find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        std::string_view value = line->substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        request.headers.emplace_back(std::string(line->substr(0, colon)), std::string(value));
    }
    request.localPort = 8642;
    return request;
}

// The quote page of a symbol, as the client cuts it.
void CheckQuotePage(const std::string& symbol, const HttpResponse& res) {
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
void CheckSearch(const HttpRequest& req, const HttpResponse& res) {
    const std::optional<std::string> query =
        req.HasParam("q") ? quoteserver::TrimmedQuery(req.Param("q")) : std::nullopt;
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

std::string HeaderOf(const HttpResponse& res, std::string_view name) {
    for (const auto& [key, value] : res.headers)
        if (key == name) return value;
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quoteserver::PriceModel model(true, 1.0);  // frozen: the same answers each run
    static quoteserver::Router* const server = [] {
        auto* made = new quoteserver::Router;
        quoteserver::InstallRoutes(*made, model);
        return made;
    }();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (int requests = 0; requests < 4; ++requests) {
        const std::optional<HttpRequest> req = NextRequest(input);
        if (!req) break;
        const HttpResponse res = server->Answer(*req);
        // Only requests that name the server on loopback are answered, and never with CORS
        // headers.
        if (!quoteserver::IsOwnHost(req->Header("Host"), 8642)) {
            Expect(res.status >= 400 && res.body.empty(), "another host gets 403 and nothing else");
        }
        for (const auto& [name, value] : res.headers) {
            Expect(name.rfind("Access-Control-", 0) != 0, "no CORS header");
        }
        const bool routed = (req->method == "GET" || req->method == "HEAD") &&
                            (res.status == 200 || res.status == 404);
        if (routed && req->path == "/investor/quotes/quotes.asp") {
            CheckQuotePage(req->Param("Symbol"), res);
        }
        // Only the search route answers JSON.
        if (req->method == "GET" && req->path == "/search" &&
            HeaderOf(res, "Content-Type") == "application/json") {
            CheckSearch(*req, res);
        }
    }
    return 0;
}
