// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback connection and the full listener, the same on every system over the system's
// sockets in LoopbackSockets.h.
#include "LoopbackConnection.h"

#include "LoopbackSockets.h"

namespace quotelark::testing {

// Builds the test connection and the two listener helpers from the socket calls alone, so no
// system differences show here. Each object opens its sockets in its constructor and closes them
// in its destructor, while a step that fails leaves a flag or a zero port instead of throwing. The
// connection is usable only once Connected() is true.
LoopbackConnection::LoopbackConnection(int port) : socket_(sockets::Open()) {
    connected_ = sockets::Valid(socket_) && sockets::Connect(socket_, port);
}

LoopbackConnection::~LoopbackConnection() { sockets::Close(socket_); }

bool LoopbackConnection::Send(const std::string& text) { return sockets::SendAll(socket_, text); }

std::string LoopbackConnection::ReadAll(std::chrono::milliseconds wait) {
    std::string all;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        // Waiting in slices of 100 ms lets the loop look at the deadline again, and arriving data
        // does not extend it.
        if (!sockets::Readable(socket_, std::chrono::milliseconds(100))) continue;
        char buffer[4096];
        const std::ptrdiff_t got = sockets::Receive(socket_, buffer, sizeof buffer);
        if (got <= 0) {
            // A failed receive, below 0, counts as closed too.
            closed_ = true;
            break;
        }
        all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
}

bool LoopbackConnection::ClosedByServer() {
    if (!sockets::Readable(socket_, std::chrono::milliseconds(0))) return false;
    char byte;
    // Peeking leaves the byte for ReadAll. Unread data gives 1, so a close behind it is not
    // reported yet.
    return sockets::Receive(socket_, &byte, 1, /*peek=*/true) == 0;
}

int ClosedLoopbackPort() {
    const sockets::Socket socket = sockets::Open();
    const int port = sockets::BindLoopback(socket);
    sockets::Close(socket);
    return port;
}

FullLoopbackListener::FullLoopbackListener()
    : listener_(sockets::Open()), filler_(sockets::Open()) {
    port_ = sockets::Valid(listener_) ? sockets::BindLoopback(listener_) : 0;
    // The order matters: the filler can only take the queue's place once the listener is bound and
    // listening.
    ready_ = port_ != 0 && sockets::Listen(listener_, 0) && sockets::Valid(filler_) &&
             sockets::Connect(filler_, port_);
}

FullLoopbackListener::~FullLoopbackListener() {
    sockets::Close(filler_);
    sockets::Close(listener_);
}

}  // namespace quotelark::testing
