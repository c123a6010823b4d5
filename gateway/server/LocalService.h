// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server as a local service that only programs on this machine, asking it by its own
// loopback address, can use: the Host rule, and connections that cannot hold it up.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "HttpExchange.h"

namespace quotelark::quoteserver {

// Whether a Host header names this server on loopback: "127.0.0.1:PORT", "localhost:PORT" (any
// case) or "[::1]:PORT". A page of another site that a browser is made to send here by DNS
// rebinding names its own host, and is refused.
bool IsOwnHost(std::string_view host, int port);

struct ServiceLimits {
    // A request must have arrived whole this long after its first byte was awaited (from the
    // connection's start, or from the end of the answer before it on a kept connection); a
    // client that sends more slowly is cut off.
    std::chrono::milliseconds requestTime{10000};
    std::size_t maxRequestHead = 16 * 1024;      // request line and headers, and any body, together
    std::chrono::milliseconds writeTime{10000};  // without progress while an answer goes out
    std::chrono::milliseconds keepAlive{5000};   // a kept connection waits this long for more
    std::size_t maxWorkers = 128;                // connections served at once
    // Connections beyond those served at once that are told "503 Service Unavailable" (with
    // Retry-After) at once and closed; any more at the same moment are closed unanswered.
    std::size_t maxTurnedAway = 64;
};

// The routes served on a loopback port (GNU libmicrohttpd underneath). Each connection has a
// worker of its own, so clients that are slow on purpose hold up only their own connection until
// they are cut off. Set up the routes, bind, then ListenAfterBind on a thread of one's own until
// Stop.
class LocalServer : public Router {
  public:
    explicit LocalServer(ServiceLimits limits = {});
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Binds a free port of the host (a numeric address); the port, or -1.
    int BindToAnyPort(const std::string& host);
    // Binds the port; false when it is taken or the host is no address of this machine.
    bool BindToPort(const std::string& host, int port);
    // Serves the bound port until Stop; false when the service could not start.
    bool ListenAfterBind();
    bool IsRunning() const;
    // Ends ListenAfterBind, on any thread, also before it has begun; the connections being
    // served are closed.
    void Stop();

  private:
    class Service;
    std::unique_ptr<Service> service_;
};

}  // namespace quotelark::quoteserver
