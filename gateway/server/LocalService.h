#pragma once
// The server as a local service that only programs on this machine, asking it by its own
// loopback address, can use: the Host rule, and connections that cannot hold it up.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string_view>

namespace quotelark::quoteserver {

// Whether a Host header names this server on loopback: "127.0.0.1:PORT", "localhost:PORT" (any
// case) or "[::1]:PORT". A page of another site that a browser is made to send here by DNS
// rebinding names its own host, and is refused.
bool IsOwnHost(std::string_view host, int port);

struct ServiceLimits {
    // A request must have arrived whole this long after its first byte was awaited; a client
    // that sends more slowly is cut off.
    std::chrono::milliseconds requestTime{10000};
    std::size_t maxRequestHead = 16 * 1024;      // request line and headers, and any body, together
    std::chrono::milliseconds writeTime{10000};  // for each part of an answer
    std::chrono::milliseconds keepAlive{5000};   // a kept connection waits this long for more
    std::size_t maxWorkers = 128;  // connections served at once; more wait for a free one
};

// An httplib server whose connections keep to the limits: each has a worker of its own, taken
// from a pool that grows as connections come, so clients that are slow on purpose hold up only
// their own connection until they are cut off.
class LocalServer : public httplib::Server {
  public:
    explicit LocalServer(ServiceLimits limits = {});

  private:
    bool process_and_close_socket(socket_t sock) override;

    ServiceLimits limits_;
};

}  // namespace quotelark::quoteserver
