// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpExchange.h"

#include <algorithm>

#include "Text.h"

namespace quotelark::quoteserver {

// Tells a parameter sent with an empty value from one that is absent, since Param returns an empty
// string for both. Names match by exact case, unlike header names.
bool HttpRequest::HasParam(std::string_view name) const {
    return std::any_of(params.begin(), params.end(),
                       [name](const auto& param) { return param.first == name; });
}

std::string HttpRequest::Param(std::string_view name) const {
    for (const auto& [key, value] : params) {
        if (key == name) return value;
    }
    return {};
}

std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameButCase(key, name)) return value;
    }
    return {};
}

void HttpResponse::SetHeader(const std::string& name, const std::string& value) {
    // Every header of that name goes before the new one is added, so one is left, now last in
    // order.
    headers.erase(
        std::remove_if(headers.begin(), headers.end(),
                       [&name](const auto& header) { return SameButCase(header.first, name); }),
        headers.end());
    headers.emplace_back(name, value);
}

void HttpResponse::SetContent(std::string content, const std::string& type) {
    body = std::move(content);
    SetHeader("Content-Type", type);
}

void Router::Get(std::string path, HttpHandler handler) {
    // A path added twice keeps both entries, but Answer stops at the first, so the later handler
    // is not reached.
    routes_.emplace_back(std::move(path), std::move(handler));
}

void Router::AddPreRouting(HttpPreRouting step) { preRouting_.push_back(std::move(step)); }

HttpResponse Router::Answer(const HttpRequest& request) const {
    HttpResponse response;
    for (const HttpPreRouting& step : preRouting_) {
        // The steps share one response: headers set by a step that returns false stay on the
        // route's answer, or on the 404.
        if (step(request, response)) return response;
    }
    // Any other method falls through to 404, even on a path that has a route.
    if (request.method == "GET" || request.method == "HEAD") {
        for (const auto& [path, handler] : routes_) {
            if (path == request.path) {
                handler(request, response);
                return response;
            }
        }
    }
    response.status = 404;
    return response;
}

}  // namespace quotelark::quoteserver
