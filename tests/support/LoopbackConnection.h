// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A raw TCP connection to a port on 127.0.0.1, for tests that speak HTTP by hand, and a port on
// which nothing listens. The system's sockets are reached here only; one implementation per
// system (posix/, windows/), chosen by the build.
#include <chrono>
#include <cstdint>
#include <string>

namespace quotelark::testing {

class LoopbackConnection {
  public:
    explicit LoopbackConnection(int port);
    ~LoopbackConnection();
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    bool Connected() const { return connected_; }
    // Whether all of the text was sent.
    bool Send(const std::string& text);
    // Everything the server sends until it closes the connection or the wait ends.
    std::string ReadAll(std::chrono::milliseconds wait = std::chrono::seconds(20));
    // Whether the server has closed the connection (without waiting).
    bool ClosedByServer();
    // Set when ReadAll saw the server close the connection.
    bool closed_ = false;

  private:
    std::uintptr_t socket_;
    bool connected_ = false;
};

// A loopback port on which nothing listens (it was free a moment ago).
int ClosedLoopbackPort();

// A loopback listener that accepts nothing, its queue filled by a connection of its own: what
// else comes is dropped, as a network that swallows what is sent to it drops it.
class FullLoopbackListener {
  public:
    FullLoopbackListener();
    ~FullLoopbackListener();
    FullLoopbackListener(const FullLoopbackListener&) = delete;
    FullLoopbackListener& operator=(const FullLoopbackListener&) = delete;

    // Whether it listens and its queue is full.
    bool Ready() const { return ready_; }
    int Port() const { return port_; }

  private:
    std::uintptr_t listener_;
    std::uintptr_t filler_;
    bool ready_ = false;
    int port_ = 0;
};

}  // namespace quotelark::testing
