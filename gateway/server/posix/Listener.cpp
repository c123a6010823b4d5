// SPDX-License-Identifier: GPL-3.0-or-later
// The listener on POSIX sockets: a pipe wakes the accepting loop's poll when it is to stop.
#include "Listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace quotelark::quoteserver {

namespace {

using Clock = std::chrono::steady_clock;

// A connection that was told to come back later and is waiting for its client to close.
struct TurnedAway {
    int fd;
    Clock::time_point until;
};

// Reads and drops what a turned-away client sent; true when it has closed its side.
bool Drained(int fd) {
    char scratch[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (got > 0) continue;
        return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
}

}  // namespace

void CutOff(SocketHandle socket) { ::shutdown(static_cast<int>(socket), SHUT_RDWR); }

struct Listener::System {
    int listener = -1;
    int wake[2] = {-1, -1};

    void CloseListener() {
        if (listener >= 0) ::close(listener);
        listener = -1;
    }
};

Listener::Listener() : system_(std::make_unique<System>()) {
    if (::pipe2(system_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        system_->wake[0] = system_->wake[1] = -1;
    }
}

Listener::~Listener() {
    system_->CloseListener();
    for (int fd : system_->wake) {
        if (fd >= 0) ::close(fd);
    }
}

int Listener::Bind(const std::string& host, int port) {
    if (system_->listener >= 0) return -1;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Address reuse lets a restarted server take its port at once; port sharing is left off,
    // so a second server on a port in use fails instead of splitting the requests with the
    // first.
    int yes = 1;
    const bool bound =
        fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
        ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
    ::freeaddrinfo(found);
    if (!bound) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    system_->listener = fd;
    return ntohs(address.ss_family == AF_INET6
                     ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

bool Listener::Ready() const { return system_->listener >= 0 && system_->wake[0] >= 0; }

void Listener::AcceptUntilStopped(const Offer& offer, const TurnAway& turnAway) {
    System& system = *system_;
    std::vector<TurnedAway> turnedAway;
    for (;;) {
        std::vector<pollfd> polled{{system.wake[0], POLLIN, 0}, {system.listener, POLLIN, 0}};
        auto until = Clock::time_point::max();
        for (const TurnedAway& away : turnedAway) {
            polled.push_back({away.fd, POLLIN, 0});
            until = std::min(until, away.until);
        }
        int wait = -1;
        if (until != Clock::time_point::max()) {
            wait = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                           .count() +
                       1));
        }
        if ((::poll(polled.data(), polled.size(), wait) < 0 && errno != EINTR) ||
            polled[0].revents != 0) {  // Stop
            break;
        }
        const auto now = Clock::now();
        for (std::size_t i = turnedAway.size(); i-- > 0;) {
            bool done = now >= turnedAway[i].until;
            if (!done && polled[2 + i].revents != 0) done = Drained(turnedAway[i].fd);
            if (!done) continue;
            ::close(turnedAway[i].fd);
            turnedAway.erase(turnedAway.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (polled[1].revents == 0) continue;
        for (;;) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            const int fd = ::accept4(system.listener, reinterpret_cast<sockaddr*>(&address),
                                     &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                // Out of descriptors or memory: the waiting connection stays queued, and the
                // loop pauses rather than wake at once for it again and again.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                break;
            }
            if (offer(static_cast<SocketHandle>(fd), reinterpret_cast<sockaddr*>(&address),
                      length)) {
                continue;
            }
            if (turnedAway.size() < turnAway.most) {
                // The answer fits a new socket's buffer; the client's request, if it has sent
                // one, is read and dropped until it closes, so that it is not reset before it
                // has read the answer.
                [[maybe_unused]] const ssize_t sent =
                    ::send(fd, turnAway.answer.data(), turnAway.answer.size(),
                           MSG_NOSIGNAL | MSG_DONTWAIT);
                ::shutdown(fd, SHUT_WR);
                turnedAway.push_back({fd, Clock::now() + turnAway.linger});
            } else {
                ::close(fd);
            }
        }
    }
    for (const TurnedAway& away : turnedAway) ::close(away.fd);
    system.CloseListener();
}

void Listener::Stop() {
    if (system_->wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t sent = ::write(system_->wake[1], &byte, 1);
    }
}

}  // namespace quotelark::quoteserver
