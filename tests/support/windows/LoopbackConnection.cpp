// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#include <winsock2.h>
#include <ws2tcpip.h>

#include "LoopbackConnection.h"

namespace quotelark::testing {

namespace {

// Winsock, started once for the whole test program.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

LoopbackConnection::LoopbackConnection(int port) {
    StartWinsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    socket_ = static_cast<std::uintptr_t>(socket);
    sockaddr_in address = Loopback(port);
    connected_ = socket != INVALID_SOCKET &&
                 ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

LoopbackConnection::~LoopbackConnection() {
    if (static_cast<SOCKET>(socket_) != INVALID_SOCKET) ::closesocket(static_cast<SOCKET>(socket_));
}

bool LoopbackConnection::Send(const std::string& text) {
    return ::send(static_cast<SOCKET>(socket_), text.data(), static_cast<int>(text.size()), 0) ==
           static_cast<int>(text.size());
}

std::string LoopbackConnection::ReadAll(std::chrono::milliseconds wait) {
    const SOCKET socket = static_cast<SOCKET>(socket_);
    std::string all;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        WSAPOLLFD entry{socket, POLLRDNORM, 0};
        if (::WSAPoll(&entry, 1, 100) <= 0) continue;
        char buffer[4096];
        const int got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed_ = true;
            break;
        }
        all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
}

bool LoopbackConnection::ClosedByServer() {
    const SOCKET socket = static_cast<SOCKET>(socket_);
    WSAPOLLFD entry{socket, POLLRDNORM, 0};
    if (::WSAPoll(&entry, 1, 0) <= 0) return false;
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK) == 0;
}

int ClosedLoopbackPort() {
    StartWinsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(0);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::closesocket(socket);
    return ntohs(address.sin_port);
}

FullLoopbackListener::FullLoopbackListener() {
    StartWinsock();
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    listener_ = static_cast<std::uintptr_t>(listener);
    sockaddr_in address = Loopback(0);
    int length = sizeof address;
    ready_ = listener != INVALID_SOCKET &&
             ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listener, 0) == 0 &&
             ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port_ = ntohs(address.sin_port);
    const SOCKET filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    filler_ = static_cast<std::uintptr_t>(filler);
    ready_ = ready_ && filler != INVALID_SOCKET &&
             ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

FullLoopbackListener::~FullLoopbackListener() {
    for (std::uintptr_t socket : {filler_, listener_}) {
        if (static_cast<SOCKET>(socket) != INVALID_SOCKET)
            ::closesocket(static_cast<SOCKET>(socket));
    }
}

}  // namespace quotelark::testing
