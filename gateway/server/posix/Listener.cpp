// SPDX-License-Identifier: GPL-3.0-or-later
// The listener on POSIX sockets, and the calls on sockets that the accepting loop makes: a pipe
// wakes the loop's poll when it is to stop.
#include "Listener.h"
#include "ListenerSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quotelark::quoteserver {

namespace sockets {

// Holds one listening TCP socket and makes the system calls for accepting, turning away and
// cutting off connections. Bind opens the socket, AcceptUntilStopped lends it with the pipe's
// reading end to the accepting loop and closes it afterwards, and Stop writes to the pipe's other
// end. A descriptor of -1 stands for one that is not open.
std::optional<std::vector<bool>> WaitToRead(const std::vector<SocketHandle>& sockets,
                                            int waitMilliseconds) {
    std::vector<pollfd> polled;
    for (SocketHandle socket : sockets) polled.push_back({static_cast<int>(socket), POLLIN, 0});
    // A wait broken by a signal is no failure: revents are still the zeros set above, so nothing
    // is reported ready.
    if (::poll(polled.data(), polled.size(), waitMilliseconds) < 0 && errno != EINTR) return {};
    std::vector<bool> ready;
    // Errors and hang-ups count as ready too, so that the next call on the socket brings them out.
    for (const pollfd& entry : polled) ready.push_back(entry.revents != 0);
    return ready;
}

Accepted AcceptNext(SocketHandle listener, const Listener::Offer& offer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // The flags are set in the same call, which leaves no moment when a child process could
    // inherit the socket. On Linux an accepted socket does not take over the listener's
    // non-blocking mode.
    const int fd = ::accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&address),
                             &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        // Told apart from an empty queue because the connection may still be waiting, and poll
        // would then report it again at once.
        const bool exhausted =
            errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
        return {exhausted ? Accepted::Outcome::OutOfResources : Accepted::Outcome::NoneWaiting};
    }
    const auto socket = static_cast<SocketHandle>(fd);
    const bool taken = offer(socket, reinterpret_cast<sockaddr*>(&address), length);
    return {taken ? Accepted::Outcome::Taken : Accepted::Outcome::NotTaken, socket};
}

void SendLast(SocketHandle socket, const std::string& text) {
    const int fd = static_cast<int>(socket);
    // One try without blocking or SIGPIPE; what does not fit is dropped. Only the sending side is
    // then shut, so Drained can still read what the client sends.
    [[maybe_unused]] const ssize_t sent =
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
}

bool Drained(SocketHandle socket) {
    char scratch[4096];
    for (;;) {
        const ssize_t got = ::recv(static_cast<int>(socket), scratch, sizeof scratch, MSG_DONTWAIT);
        if (got > 0) continue;
        // True when the client has ended its side or the connection failed, false when more may
        // come. Closing with unread data can reset the connection and lose the last answer.
        return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
}

void Close(SocketHandle socket) { ::close(static_cast<int>(socket)); }

}  // namespace sockets

// Shut down but not closed, so the descriptor stays valid for its owner, whose reads then end.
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
        // Ready then stays false and Stop does nothing.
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
    // The chain stops at the first step that fails, and the socket is closed below.
    const bool bound =
        fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
        ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
    ::freeaddrinfo(found);
    if (!bound) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    // For port 0 the system picks a free port, so the number is read back from the socket.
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
    sockets::AcceptUntilWoken(static_cast<SocketHandle>(system_->listener),
                              static_cast<SocketHandle>(system_->wake[0]), offer, turnAway);
    system_->CloseListener();
}

void Listener::Stop() {
    if (system_->wake[1] >= 0) {
        const char byte = 1;
        // The byte stays in the pipe, so a Stop before the loop begins still ends it. A full pipe
        // refuses the byte, but then others are already waiting.
        [[maybe_unused]] const ssize_t sent = ::write(system_->wake[1], &byte, 1);
    }
}

}  // namespace quotelark::quoteserver
