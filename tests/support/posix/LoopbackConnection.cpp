// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopbackConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quotelark::testing {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

LoopbackConnection::LoopbackConnection(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    socket_ = static_cast<std::uintptr_t>(fd);
    sockaddr_in address = Loopback(port);
    connected_ =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

LoopbackConnection::~LoopbackConnection() { ::close(static_cast<int>(socket_)); }

bool LoopbackConnection::Send(const std::string& text) {
    return ::send(static_cast<int>(socket_), text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

std::string LoopbackConnection::ReadAll(std::chrono::milliseconds wait) {
    const int fd = static_cast<int>(socket_);
    std::string all;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed_ = true;
            break;
        }
        all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
}

bool LoopbackConnection::ClosedByServer() {
    const int fd = static_cast<int>(socket_);
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK) == 0;
}

int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

FullLoopbackListener::FullLoopbackListener() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    listener_ = static_cast<std::uintptr_t>(listener);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    ready_ = listener >= 0 &&
             ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listener, 0) == 0 &&
             ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port_ = ntohs(address.sin_port);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    filler_ = static_cast<std::uintptr_t>(filler);
    ready_ = ready_ && filler >= 0 &&
             ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

FullLoopbackListener::~FullLoopbackListener() {
    ::close(static_cast<int>(filler_));
    ::close(static_cast<int>(listener_));
}

}  // namespace quotelark::testing
