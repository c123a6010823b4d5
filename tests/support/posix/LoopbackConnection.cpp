// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback connection's sockets on POSIX: a send to a closed peer raises no SIGPIPE.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackSockets.h"

namespace quotelark::testing::sockets {

namespace {

// Wraps the POSIX socket calls for IPv4 loopback behind one Socket type, which is cast back to a
// descriptor at each call. A client goes from Open to Connect, a server from Open through
// BindLoopback to Listen; Close ends either. Failures come back as return values, not exceptions.
int Fd(Socket socket) { return static_cast<int>(socket); }

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

Socket Open() { return static_cast<Socket>(::socket(AF_INET, SOCK_STREAM, 0)); }

bool Valid(Socket socket) { return Fd(socket) >= 0; }

// A Socket from a failed Open may be passed here too, and nothing happens.
void Close(Socket socket) {
    if (Valid(socket)) ::close(Fd(socket));
}

bool Connect(Socket socket, int port) {
    sockaddr_in address = Loopback(port);
    return ::connect(Fd(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

int BindLoopback(Socket socket) {
    // Port 0 lets the system pick a free one, which getsockname then reads back; 0 as the result
    // means failure.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(Fd(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

bool Listen(Socket socket, int backlog) { return ::listen(Fd(socket), backlog) == 0; }

bool SendAll(Socket socket, const std::string& text) {
    // One call has to take the whole text: a partial send counts as false.
    return ::send(Fd(socket), text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

bool Readable(Socket socket, std::chrono::milliseconds wait) {
    pollfd entry{Fd(socket), POLLIN, 0};
    // A hangup or an error also counts as readable, so Receive may then give 0 or -1. A timeout
    // gives false.
    return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
}

std::ptrdiff_t Receive(Socket socket, char* buffer, std::size_t size, bool peek) {
    return ::recv(Fd(socket), buffer, size, peek ? MSG_PEEK : 0);
}

}  // namespace quotelark::testing::sockets
