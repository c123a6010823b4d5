// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain blocking POSIX sockets for the test servers that run on Unix only, each on a thread or a
// process of its own: a listener on a free loopback port, and sending the whole of a text.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <string>

namespace quotelark::testing {

// A socket listening on a free port of 127.0.0.1, not inherited by programs started from this
// one, with room for backlog waiting connections; the port goes to port.
inline int ListenOnLoopback(int backlog, int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, backlog);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// Sends all of the bytes, raising no SIGPIPE; false when the client has gone first.
inline bool SendAll(int socket, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace quotelark::testing
