// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gateway's routes served on a free loopback port by a thread of their own, for the tests
// that ask them over real sockets: install the routes on Server(), Start, ask Port(); the
// service stops when this goes (or at Stop).
#include <atomic>
#include <chrono>
#include <thread>

#include "LocalService.h"

namespace quotelark::testing {

class ServedRoutes {
  public:
    explicit ServedRoutes(quoteserver::ServiceLimits limits = {}) : server_(limits) {}
    ~ServedRoutes() { Stop(); }
    ServedRoutes(const ServedRoutes&) = delete;
    ServedRoutes& operator=(const ServedRoutes&) = delete;

    quoteserver::LocalServer& Server() { return server_; }

    // Binds a free port of 127.0.0.1 and returns once the service runs there: the port, or -1
    // when it could not be bound or the service did not start.
    int Start() {
        port_ = server_.BindToAnyPort("127.0.0.1");
        if (port_ <= 0) return port_ = -1;
        thread_ = std::thread([this] {
            server_.ListenAfterBind();
            ended_ = true;
        });
        // The service says it runs just before it takes its first connection; it may also
        // have failed to start, and then the thread ends.
        while (!server_.IsRunning() && !ended_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!server_.IsRunning()) {
            Stop();
            return port_ = -1;
        }
        return port_;
    }
    int Port() const { return port_; }

    // Ends the service and its thread; the connections being served are closed.
    void Stop() {
        server_.Stop();
        if (thread_.joinable()) thread_.join();
    }

  private:
    quoteserver::LocalServer server_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    int port_ = -1;
};

}  // namespace quotelark::testing
