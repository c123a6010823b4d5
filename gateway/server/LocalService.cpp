#include "LocalService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using Clock = std::chrono::steady_clock;

// A request line or a header line longer than this is refused, as by the common servers.
constexpr std::size_t kMaxLine = 8 * 1024;
// What a connection's memory may hold of a request head, a bound far above maxRequestHead so
// that the head is measured, and refused, here (a head larger still is refused by the library
// itself, with 414 or 431).
constexpr std::size_t kMinConnectionMemory = 256 * 1024;
// The library's own bound on connections lies above maxWorkers, which the accepting loop keeps:
// a connection that has ended may still count there for a moment after it counts here, and one
// it refused would be closed unanswered.
constexpr std::size_t kLimitSlack = 64;
// How long a connection told 503 is given to read it and close before it is closed anyway.
constexpr auto kTurnAwayLinger = std::chrono::seconds(2);
constexpr char kTurnAwayBody[] = "The local quote server is busy; try again in a moment.\n";

// Whole seconds, at least one: the library's timeouts are in seconds.
unsigned int Seconds(std::chrono::milliseconds time) {
    return static_cast<unsigned int>(std::max<long long>(1, (time.count() + 999) / 1000));
}

std::string TurnAwayAnswer() {
    return "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\n"
           "Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Content-Length: " +
           std::to_string(sizeof kTurnAwayBody - 1) + "\r\n\r\n" + kTurnAwayBody;
}

// One request as it comes in.
struct Incoming {
    std::string rawUri;  // as sent, with its query
    bool headSeen = false;
    std::size_t head = 0;  // request line and headers
    std::size_t body = 0;
};

// A connection that was told 503 and is waiting for its client to close.
struct TurnedAway {
    int fd;
    Clock::time_point until;
};

}  // namespace

bool IsOwnHost(std::string_view host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    if (host.size() <= suffix.size() ||
        host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string_view name = host.substr(0, host.size() - suffix.size());
    return name == "127.0.0.1" || name == "[::1]" || SameButCase(name, "localhost");
}

class LocalServer::Service {
  public:
    Service(const Router& routes, ServiceLimits limits) : routes_(routes), limits_(limits) {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    }
    ~Service() {
        CloseListener();
        for (int fd : wake_) {
            if (fd >= 0) ::close(fd);
        }
    }

    int Bind(const std::string& host, int port) {
        if (listener_ >= 0) return -1;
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
        port_ = ntohs(address.ss_family == AF_INET6
                          ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        listener_ = fd;
        return port_;
    }

    bool Listen() {
        if (listener_ < 0 || wake_[0] < 0) return false;
        std::thread watchdog([this] { Watch(); });
        // A thread for each connection, which polls (no limit on descriptor numbers); the
        // connections come from the accepting loop below, which keeps the bounds.
        const unsigned int flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD |
                                   MHD_USE_POLL | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC;
        daemon_ = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &Service::Access, this, MHD_OPTION_CONNECTION_LIMIT,
            static_cast<unsigned int>(limits_.maxWorkers + kLimitSlack),
            MHD_OPTION_CONNECTION_TIMEOUT, Seconds(limits_.keepAlive),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            std::max(kMinConnectionMemory, 4 * limits_.maxRequestHead),
            MHD_OPTION_NOTIFY_CONNECTION, &Service::Notify, this, MHD_OPTION_NOTIFY_COMPLETED,
            &Service::Completed, this, MHD_OPTION_URI_LOG_CALLBACK, &Service::UriSeen, this,
            MHD_OPTION_END);
        bool started = daemon_ != nullptr;
        if (started) {
            running_ = true;
            AcceptUntilStopped();
            running_ = false;
            CloseListener();
            MHD_stop_daemon(daemon_);
            daemon_ = nullptr;
        }
        {
            std::lock_guard<std::mutex> guard(watchMutex_);
            stopping_ = true;
        }
        watchChanged_.notify_all();
        watchdog.join();
        return started;
    }

    bool Running() const { return running_; }

    void Stop() {
        if (wake_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t sent = ::write(wake_[1], &byte, 1);
        }
    }

  private:
    void CloseListener() {
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
    }

    // Hands each new connection to a worker while fewer than maxWorkers are served; beyond
    // that tells up to maxTurnedAway of them 503 at once, and closes any more.
    void AcceptUntilStopped() {
        std::vector<TurnedAway> turnedAway;
        const std::string busy = TurnAwayAnswer();
        for (;;) {
            std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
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
                for (const TurnedAway& away : turnedAway) ::close(away.fd);
                return;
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
                const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length,
                                         SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) {
                    // Out of descriptors or memory: the waiting connection stays queued, and the
                    // loop pauses rather than wake at once for it again and again.
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    break;
                }
                if (Admit(fd)) {
                    // The library takes the socket, and closes it if it cannot serve it.
                    if (MHD_add_connection(daemon_, fd, reinterpret_cast<sockaddr*>(&address),
                                           length) != MHD_YES) {
                        Forget(fd);
                    }
                } else if (turnedAway.size() < limits_.maxTurnedAway) {
                    // The answer fits a new socket's buffer; the client's request, if it has
                    // sent one, is read and dropped until it closes, so that it is not reset
                    // before it has read the answer.
                    [[maybe_unused]] const ssize_t sent =
                        ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    ::shutdown(fd, SHUT_WR);
                    turnedAway.push_back({fd, Clock::now() + kTurnAwayLinger});
                } else {
                    ::close(fd);
                }
            }
        }
    }

    // Counts the connection among those served, if there is room. A connection handed to the
    // library starts there a moment later, on its own thread; until then it is counted by its
    // descriptor. One that the library closes without starting leaves its descriptor counted
    // until the number comes back from accept, which hands out the lowest free one.
    bool Admit(int fd) {
        std::lock_guard<std::mutex> guard(admitMutex_);
        handedOver_.erase(fd);
        if (handedOver_.size() + started_ >= std::max<std::size_t>(1, limits_.maxWorkers)) {
            return false;
        }
        handedOver_.insert(fd);
        return true;
    }

    void Forget(int fd) {
        std::lock_guard<std::mutex> guard(admitMutex_);
        handedOver_.erase(fd);
    }

    // Reads and drops what a turned-away client sent; true when it has closed its side.
    static bool Drained(int fd) {
        char scratch[4096];
        for (;;) {
            const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
            if (got > 0) continue;
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }

    // ---- the request deadlines: a connection whose request has not arrived whole by its
    // deadline is shut down (its descriptor stays the library's, which closes it).

    struct Watched {
        int fd;
        Clock::time_point deadline;  // max while a request is answered
    };

    void Awaiting(MHD_Connection* connection, int fd) {
        const auto deadline = Clock::now() + limits_.requestTime;
        bool sooner = false;
        {
            std::lock_guard<std::mutex> guard(watchMutex_);
            auto [entry, added] = watched_.try_emplace(connection, Watched{fd, deadline});
            if (!added) entry->second.deadline = deadline;
            sooner = deadline < watchdogWakes_;
        }
        if (sooner) watchChanged_.notify_one();
    }

    void Arrived(MHD_Connection* connection) {
        std::lock_guard<std::mutex> guard(watchMutex_);
        auto entry = watched_.find(connection);
        if (entry != watched_.end()) entry->second.deadline = Clock::time_point::max();
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(watchMutex_);
        while (!stopping_) {
            const auto now = Clock::now();
            auto next = Clock::time_point::max();
            for (auto& [connection, entry] : watched_) {
                if (entry.deadline <= now) {
                    ::shutdown(entry.fd, SHUT_RDWR);
                    entry.deadline = Clock::time_point::max();
                } else {
                    next = std::min(next, entry.deadline);
                }
            }
            watchdogWakes_ = next;
            if (next == Clock::time_point::max()) {
                watchChanged_.wait(lock);
            } else {
                watchChanged_.wait_until(lock, next);
            }
        }
    }

    // ---- the library's callbacks

    static void Notify(void* cls, MHD_Connection* connection, void**,
                       MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<Service*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const int fd = info != nullptr ? info->connect_fd : -1;
            {
                std::lock_guard<std::mutex> guard(self->admitMutex_);
                self->handedOver_.erase(fd);
                ++self->started_;
            }
            if (fd >= 0) self->Awaiting(connection, fd);
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            {
                std::lock_guard<std::mutex> guard(self->watchMutex_);
                self->watched_.erase(connection);
            }
            std::lock_guard<std::mutex> guard(self->admitMutex_);
            if (self->started_ > 0) --self->started_;
        }
    }

    static void* UriSeen(void*, const char* uri, MHD_Connection*) {
        auto* incoming = new Incoming;
        incoming->rawUri = uri != nullptr ? uri : "";
        return incoming;
    }

    static void Completed(void* cls, MHD_Connection* connection, void** context,
                          MHD_RequestTerminationCode code) {
        auto* self = static_cast<Service*>(cls);
        delete static_cast<Incoming*>(*context);
        *context = nullptr;
        if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK) return;
        // The connection is kept: the next request is awaited.
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                  Seconds(self->limits_.keepAlive));
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info != nullptr) self->Awaiting(connection, info->connect_fd);
    }

    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char* version, const char*,
                             std::size_t* uploadSize, void** context) {
        auto* self = static_cast<Service*>(cls);
        auto* incoming = static_cast<Incoming*>(*context);
        if (incoming == nullptr) {
            incoming = new Incoming;
            *context = incoming;
        }
        if (!incoming->headSeen) {
            incoming->headSeen = true;
            return self->CheckHead(connection, *incoming, method, version);
        }
        if (*uploadSize > 0) {
            incoming->body += *uploadSize;
            *uploadSize = 0;
            if (incoming->head + incoming->body > self->limits_.maxRequestHead) return MHD_NO;
            return MHD_YES;
        }
        self->Arrived(connection);
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                  Seconds(self->limits_.writeTime));
        HttpResponse response;
        try {
            response = self->routes_.Answer(self->RequestOf(connection, url, method));
        } catch (...) {
            response = HttpResponse{};
            response.status = 500;
        }
        MHD_Response* answer = MHD_create_response_from_buffer(
            response.body.size(), response.body.data(), MHD_RESPMEM_MUST_COPY);
        if (answer == nullptr) return MHD_NO;
        for (const auto& [name, value] : response.headers) {
            MHD_add_response_header(answer, name.c_str(), value.c_str());
        }
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned int>(response.status), answer);
        MHD_destroy_response(answer);
        return queued;
    }

    // The request line and each header line within kMaxLine, the head within maxRequestHead.
    MHD_Result CheckHead(MHD_Connection* connection, Incoming& incoming, const char* method,
                         const char* version) {
        const std::size_t line =
            std::strlen(method) + incoming.rawUri.size() + std::strlen(version) + 4;
        if (line > kMaxLine) return Refuse(connection, 414);
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
        incoming.head = info != nullptr ? info->header_size : line;
        std::size_t longest = 0;
        MHD_get_connection_values_n(
            connection, MHD_HEADER_KIND,
            [](void* longest, MHD_ValueKind, const char*, std::size_t keySize, const char*,
               std::size_t valueSize) {
                auto& most = *static_cast<std::size_t*>(longest);
                most = std::max(most, keySize + valueSize + 4);
                return MHD_YES;
            },
            &longest);
        if (longest > kMaxLine || incoming.head > limits_.maxRequestHead) {
            return Refuse(connection, 400);
        }
        // A body announced too large is refused before it comes; one sent in chunks is counted
        // as it comes, and the connection closed when it passes the limit.
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (length != nullptr &&
            std::strtoull(length, nullptr, 10) > limits_.maxRequestHead - incoming.head) {
            return Refuse(connection, 400);
        }
        return MHD_YES;
    }

    static MHD_Result Refuse(MHD_Connection* connection, unsigned int status) {
        MHD_Response* answer = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        if (answer == nullptr) return MHD_NO;
        MHD_add_response_header(answer, "Connection", "close");
        const MHD_Result queued = MHD_queue_response(connection, status, answer);
        MHD_destroy_response(answer);
        return queued;
    }

    HttpRequest RequestOf(MHD_Connection* connection, const char* url, const char* method) const {
        HttpRequest request;
        request.method = method;
        request.path = url;
        request.localPort = port_;
        using Pairs = std::vector<std::pair<std::string, std::string>>;
        const auto collect = [](void* into, MHD_ValueKind, const char* key, std::size_t keySize,
                                const char* value, std::size_t valueSize) {
            static_cast<Pairs*>(into)->emplace_back(
                std::string(key, keySize),
                value != nullptr ? std::string(value, valueSize) : std::string());
            return MHD_YES;
        };
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collect, &request.params);
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collect, &request.headers);
        return request;
    }

    const Router& routes_;
    const ServiceLimits limits_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<bool> running_{false};

    // The connections served: handed to the library, and started there.
    std::mutex admitMutex_;
    std::unordered_set<int> handedOver_;
    std::size_t started_ = 0;

    std::mutex watchMutex_;
    std::condition_variable watchChanged_;
    std::unordered_map<MHD_Connection*, Watched> watched_;
    Clock::time_point watchdogWakes_ = Clock::time_point::max();
    bool stopping_ = false;
};

LocalServer::LocalServer(ServiceLimits limits)
    : service_(std::make_unique<Service>(*this, limits)) {}

LocalServer::~LocalServer() = default;

int LocalServer::BindToAnyPort(const std::string& host) { return service_->Bind(host, 0); }

bool LocalServer::BindToPort(const std::string& host, int port) {
    return port > 0 && service_->Bind(host, port) == port;
}

bool LocalServer::ListenAfterBind() { return service_->Listen(); }

bool LocalServer::IsRunning() const { return service_->Running(); }

void LocalServer::Stop() { service_->Stop(); }

}  // namespace quotelark::quoteserver
