// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One HTTP request and its answer as the routes see them, and the table of routes: the server's
// own terms, whatever carries the bytes.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quotelark::quoteserver {

struct HttpRequest {
    std::string method;
    std::string path;                                          // decoded, without the query
    std::vector<std::pair<std::string, std::string>> params;   // the query's, decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;  // in order
    int localPort = 0;                                         // the port the request came to

    bool HasParam(std::string_view name) const;
    // The first value of the parameter; empty when there is none.
    std::string Param(std::string_view name) const;
    // The first value of the header, its name in any case; empty when there is none.
    std::string Header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Replaces any header of the same name (in any case).
    void SetHeader(const std::string& name, const std::string& value);
    void SetContent(std::string content, const std::string& type);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;
// A step before the routes; true when it has answered the request, which then goes no further.
using HttpPreRouting = std::function<bool(const HttpRequest&, HttpResponse&)>;

// The routes by exact path. GET and HEAD reach the route of a path (HEAD answers as GET, and
// whoever sends the answer leaves out its body); a path without a route gets 404 and no body.
class Router {
  public:
    void Get(std::string path, HttpHandler handler);
    // Adds a step that runs before the routes, after those added before it.
    void AddPreRouting(HttpPreRouting step);
    HttpResponse Answer(const HttpRequest& request) const;

  private:
    std::vector<std::pair<std::string, HttpHandler>> routes_;
    std::vector<HttpPreRouting> preRouting_;
};

}  // namespace quotelark::quoteserver
