// SPDX-License-Identifier: GPL-3.0-or-later
// The listener on Winsock, and the calls on sockets that the accepting loop makes: WSAPoll waits
// for connections and for a loopback socket pair of its own, on which Stop sends a byte to wake it.
// Windows sends no SIGPIPE, and a port in use is refused to a second listener by
// SO_EXCLUSIVEADDRUSE.
#define NOMINMAX
#include <winsock2.h>
#include <ws2tcpip.h>

#include "Listener.h"
#include "ListenerSockets.h"

namespace quotelark::quoteserver {

namespace {

// Winsock, started once for the whole process and left running.
bool WinsockStarted() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// A socket that child processes do not inherit.
SOCKET NewSocket(int family) {
    return ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool MakeNonBlocking(SOCKET socket) {
    u_long yes = 1;
    return ::ioctlsocket(socket, FIONBIO, &yes) == 0;
}

void Close(SOCKET& socket) {
    if (socket != INVALID_SOCKET) ::closesocket(socket);
    socket = INVALID_SOCKET;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// A connected pair of loopback sockets, or false. The accepted end is checked to be the one
// connected here, not another program's that came to the short-lived port first.
bool SocketPair(SOCKET& reading, SOCKET& writing) {
    SOCKET listening = NewSocket(AF_INET);
    reading = writing = INVALID_SOCKET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    BOOL exclusive = TRUE;
    bool made = listening != INVALID_SOCKET &&
                ::setsockopt(listening, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                             reinterpret_cast<const char*>(&exclusive), sizeof exclusive) == 0 &&
                ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listening, 1) == 0 &&
                ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (made) writing = NewSocket(AF_INET);
    made = made && writing != INVALID_SOCKET &&
           ::connect(writing, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    sockaddr_in mine{};
    int mineLength = sizeof mine;
    made = made && ::getsockname(writing, reinterpret_cast<sockaddr*>(&mine), &mineLength) == 0;
    if (made) {
        sockaddr_in peer{};
        int peerLength = sizeof peer;
        reading = ::accept(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        made = reading != INVALID_SOCKET && SameAddress(peer, mine) && MakeNonBlocking(reading);
    }
    Close(listening);
    if (!made) {
        Close(reading);
        Close(writing);
    }
    return made;
}

}  // namespace

namespace sockets {

std::optional<std::vector<bool>> WaitToRead(const std::vector<SocketHandle>& sockets,
                                            int waitMilliseconds) {
    std::vector<WSAPOLLFD> polled;
    for (SocketHandle socket : sockets)
        polled.push_back({static_cast<SOCKET>(socket), POLLRDNORM, 0});
    if (::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), waitMilliseconds) ==
        SOCKET_ERROR) {
        return {};
    }
    std::vector<bool> ready;
    for (const WSAPOLLFD& entry : polled) ready.push_back(entry.revents != 0);
    return ready;
}

Accepted AcceptNext(SocketHandle listener, const Listener::Offer& offer) {
    sockaddr_storage address{};
    int length = sizeof address;
    // An accepted socket is non-blocking and not inherited, as the listener is.
    const SOCKET socket =
        ::accept(static_cast<SOCKET>(listener), reinterpret_cast<sockaddr*>(&address), &length);
    if (socket == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        const bool exhausted = error == WSAEMFILE || error == WSAENOBUFS;
        return {exhausted ? Accepted::Outcome::OutOfResources : Accepted::Outcome::NoneWaiting};
    }
    const auto handle = static_cast<SocketHandle>(socket);
    const bool taken =
        offer(handle, reinterpret_cast<sockaddr*>(&address), static_cast<std::size_t>(length));
    return {taken ? Accepted::Outcome::Taken : Accepted::Outcome::NotTaken, handle};
}

void SendLast(SocketHandle socket, const std::string& text) {
    ::send(static_cast<SOCKET>(socket), text.data(), static_cast<int>(text.size()), 0);
    ::shutdown(static_cast<SOCKET>(socket), SD_SEND);
}

bool Drained(SocketHandle socket) {
    char scratch[4096];
    for (;;) {
        const int got = ::recv(static_cast<SOCKET>(socket), scratch, sizeof scratch, 0);
        if (got > 0) continue;
        return got == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK;
    }
}

void Close(SocketHandle socket) { ::closesocket(static_cast<SOCKET>(socket)); }

}  // namespace sockets

void CutOff(SocketHandle socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

struct Listener::System {
    SOCKET listener = INVALID_SOCKET;
    SOCKET wakeReading = INVALID_SOCKET;
    SOCKET wakeWriting = INVALID_SOCKET;
};

Listener::Listener() : system_(std::make_unique<System>()) {
    if (WinsockStarted()) SocketPair(system_->wakeReading, system_->wakeWriting);
}

Listener::~Listener() {
    Close(system_->listener);
    Close(system_->wakeReading);
    Close(system_->wakeWriting);
}

int Listener::Bind(const std::string& host, int port) {
    if (!WinsockStarted() || system_->listener != INVALID_SOCKET) return -1;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    SOCKET socket = NewSocket(found->ai_family);
    // A port that another socket holds cannot be taken, not even one bound with address reuse;
    // a restarted server takes its port at once all the same, as Windows does not hold a
    // closed listener's port.
    BOOL exclusive = TRUE;
    const bool bound =
        socket != INVALID_SOCKET &&
        ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&exclusive), sizeof exclusive) == 0 &&
        MakeNonBlocking(socket) &&
        ::bind(socket, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 &&
        ::listen(socket, SOMAXCONN) == 0;
    ::freeaddrinfo(found);
    if (!bound) {
        Close(socket);
        return -1;
    }
    sockaddr_storage address{};
    int length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    system_->listener = socket;
    return ntohs(address.ss_family == AF_INET6
                     ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

bool Listener::Ready() const {
    return system_->listener != INVALID_SOCKET && system_->wakeReading != INVALID_SOCKET;
}

void Listener::AcceptUntilStopped(const Offer& offer, const TurnAway& turnAway) {
    sockets::AcceptUntilWoken(static_cast<SocketHandle>(system_->listener),
                              static_cast<SocketHandle>(system_->wakeReading), offer, turnAway);
    Close(system_->listener);
}

void Listener::Stop() {
    if (system_->wakeWriting != INVALID_SOCKET) {
        const char byte = 1;
        ::send(system_->wakeWriting, &byte, 1, 0);
    }
}

}  // namespace quotelark::quoteserver
