// SPDX-License-Identifier: GPL-3.0-or-later
// The listener on Winsock: WSAPoll waits for connections and for a loopback socket pair of its
// own, on which Stop sends a byte to wake it. Windows sends no SIGPIPE, and a port in use is
// refused to a second listener by SO_EXCLUSIVEADDRUSE.
#define NOMINMAX
#include <winsock2.h>
#include <ws2tcpip.h>

#include "Listener.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace quotelark::quoteserver {

namespace {

using Clock = std::chrono::steady_clock;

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

// A connection that was told to come back later and is waiting for its client to close.
struct TurnedAway {
    SOCKET socket;
    Clock::time_point until;
};

// Reads and drops what a turned-away client sent (the socket is non-blocking); true when it has
// closed its side.
bool Drained(SOCKET socket) {
    char scratch[4096];
    for (;;) {
        const int got = ::recv(socket, scratch, sizeof scratch, 0);
        if (got > 0) continue;
        return got == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK;
    }
}

}  // namespace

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
    System& system = *system_;
    std::vector<TurnedAway> turnedAway;
    for (;;) {
        std::vector<WSAPOLLFD> polled{{system.wakeReading, POLLRDNORM, 0},
                                      {system.listener, POLLRDNORM, 0}};
        auto until = Clock::time_point::max();
        for (const TurnedAway& away : turnedAway) {
            polled.push_back({away.socket, POLLRDNORM, 0});
            until = std::min(until, away.until);
        }
        int wait = -1;
        if (until != Clock::time_point::max()) {
            wait = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                           .count() +
                       1));
        }
        if (::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), wait) == SOCKET_ERROR ||
            polled[0].revents != 0) {  // Stop
            break;
        }
        const auto now = Clock::now();
        for (std::size_t i = turnedAway.size(); i-- > 0;) {
            bool done = now >= turnedAway[i].until;
            if (!done && polled[2 + i].revents != 0) done = Drained(turnedAway[i].socket);
            if (!done) continue;
            Close(turnedAway[i].socket);
            turnedAway.erase(turnedAway.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (polled[1].revents == 0) continue;
        for (;;) {
            sockaddr_storage address{};
            int length = sizeof address;
            // An accepted socket is non-blocking and not inherited, as the listener is.
            SOCKET socket =
                ::accept(system.listener, reinterpret_cast<sockaddr*>(&address), &length);
            if (socket == INVALID_SOCKET) {
                // Out of sockets or memory: the waiting connection stays queued, and the loop
                // pauses rather than wake at once for it again and again.
                const int error = ::WSAGetLastError();
                if (error == WSAEMFILE || error == WSAENOBUFS)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                break;
            }
            if (offer(static_cast<SocketHandle>(socket), reinterpret_cast<sockaddr*>(&address),
                      static_cast<std::size_t>(length))) {
                continue;
            }
            if (turnedAway.size() < turnAway.most) {
                // The answer fits a new socket's buffer; the client's request, if it has sent
                // one, is read and dropped until it closes, so that it is not reset before it
                // has read the answer.
                ::send(socket, turnAway.answer.data(), static_cast<int>(turnAway.answer.size()), 0);
                ::shutdown(socket, SD_SEND);
                turnedAway.push_back({socket, Clock::now() + turnAway.linger});
            } else {
                Close(socket);
            }
        }
    }
    for (TurnedAway& away : turnedAway) Close(away.socket);
    Close(system.listener);
}

void Listener::Stop() {
    if (system_->wakeWriting != INVALID_SOCKET) {
        const char byte = 1;
        ::send(system_->wakeWriting, &byte, 1, 0);
    }
}

}  // namespace quotelark::quoteserver
