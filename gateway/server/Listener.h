// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local server's listening socket on loopback and the loop that accepts its connections:
// each new connection is offered to whoever serves it, and those it has no room for are told to
// come back later. The system's sockets are reached here only; one implementation per system
// (posix/, windows/), chosen by the build.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct sockaddr;

namespace quotelark::quoteserver {

// A connected socket as the system knows it (a descriptor, or a Winsock SOCKET), as a number.
using SocketHandle = std::uintptr_t;

// Ends a connection's exchange in both directions from any thread, without closing it: whoever
// waits on it wakes, and its owner closes it as usual.
void CutOff(SocketHandle socket);

// What is done with connections that are not taken.
struct TurnAway {
    // Sent at once to each connection that is not taken, which is then left to read it.
    std::string answer;
    // Connections told the answer and waiting for their clients to close, at most; one more is
    // closed unanswered.
    std::size_t most = 0;
    // How long such a connection is given to read the answer and close before it is closed
    // anyway.
    std::chrono::milliseconds linger{2000};
};

class Listener {
  public:
    // Offered each new connection (non-blocking) with its peer's address; true when it has taken
    // the socket, which is then its own to close, false when it has no room for it.
    using Offer =
        std::function<bool(SocketHandle socket, const sockaddr* peer, std::size_t peerLength)>;

    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds the port of the host (a numeric address; port 0 for any free one) and listens; the
    // port, or -1 when it is taken, the host is no address of this machine, or a port is bound
    // already. A second listener on a port in use fails instead of sharing it.
    int Bind(const std::string& host, int port);
    // Whether a bound port can be served: Bind has succeeded and Stop can reach the loop.
    bool Ready() const;
    // Hands each new connection to offer until Stop, and deals with those not taken as turnAway
    // says; then closes the listening socket and every connection still being turned away.
    void AcceptUntilStopped(const Offer& offer, const TurnAway& turnAway);
    // Ends AcceptUntilStopped, on any thread, also before it has begun.
    void Stop();

  private:
    struct System;
    std::unique_ptr<System> system_;
};

}  // namespace quotelark::quoteserver
