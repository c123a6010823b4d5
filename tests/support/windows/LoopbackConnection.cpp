// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback connection's sockets on Winsock, started once for the whole test program.
#define NOMINMAX
#include <winsock2.h>
#include <ws2tcpip.h>

#include "LoopbackSockets.h"

namespace quotelark::testing::sockets {

namespace {

// Wraps the Winsock calls for IPv4 loopback behind the Socket type. Open starts Winsock before it
// makes a socket, so it has to come before the other calls; then Connect makes a client, or
// BindLoopback and Listen a server. Failures come back as return values.
void StartWinsock() {
    // A static local is initialised once, even with several threads calling. If the start fails,
    // socket() fails too and Valid reports it.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

SOCKET Winsock(Socket socket) { return static_cast<SOCKET>(socket); }

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

Socket Open() {
    StartWinsock();
    return static_cast<Socket>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

// SOCKET is unsigned, so a test for a negative value would not work here.
bool Valid(Socket socket) { return Winsock(socket) != INVALID_SOCKET; }

void Close(Socket socket) {
    if (Valid(socket)) ::closesocket(Winsock(socket));
}

bool Connect(Socket socket, int port) {
    sockaddr_in address = Loopback(port);
    return ::connect(Winsock(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

int BindLoopback(Socket socket) {
    // Binding to port 0 makes the system choose a free port, read back below; 0 is returned on
    // failure.
    sockaddr_in address = Loopback(0);
    int length = sizeof address;
    if (::bind(Winsock(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(Winsock(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

bool Listen(Socket socket, int backlog) { return ::listen(Winsock(socket), backlog) == 0; }

bool SendAll(Socket socket, const std::string& text) {
    // Winsock takes and returns int lengths; anything short of the whole text is false.
    return ::send(Winsock(socket), text.data(), static_cast<int>(text.size()), 0) ==
           static_cast<int>(text.size());
}

bool Readable(Socket socket, std::chrono::milliseconds wait) {
    WSAPOLLFD entry{Winsock(socket), POLLRDNORM, 0};
    return ::WSAPoll(&entry, 1, static_cast<INT>(wait.count())) > 0;
}

std::ptrdiff_t Receive(Socket socket, char* buffer, std::size_t size, bool peek) {
    // With peek the bytes stay queued for the next call. 0 means the peer has closed its side, -1
    // an error.
    return ::recv(Winsock(socket), buffer, static_cast<int>(size), peek ? MSG_PEEK : 0);
}

}  // namespace quotelark::testing::sockets
