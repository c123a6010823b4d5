// SPDX-License-Identifier: GPL-3.0-or-later
// The local server on GNU libmicrohttpd: the library reads requests and writes answers on
// worker threads of its own, and its callbacks carry them to the routes; the connections come
// from the listener, and the request limits' watchdog cuts off those too slow to send.
#include "LocalService.h"

#include <microhttpd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "Listener.h"
#include "RequestLimits.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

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

// The socket of a connection of the library's.
SocketHandle SocketOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return static_cast<SocketHandle>(info != nullptr ? info->connect_fd : MHD_INVALID_SOCKET);
}

constexpr SocketHandle kNoSocket = static_cast<SocketHandle>(MHD_INVALID_SOCKET);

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
    Service(const Router& routes, ServiceLimits limits)
        : routes_(routes), limits_(limits), watchdog_(limits.requestTime) {}

    int Bind(const std::string& host, int port) {
        const int bound = listener_.Bind(host, port);
        if (bound > 0) port_ = bound;
        return bound;
    }

    bool Listen() {
        if (!listener_.Ready()) return false;
        watchdog_.Start();
        // A thread for each connection, which polls where the library can (no limit on
        // descriptor numbers); the connections come from the listener, and Admit keeps the
        // bounds.
        unsigned int flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD |
                             MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC;
        if (MHD_is_feature_supported(MHD_FEATURE_POLL) == MHD_YES) flags |= MHD_USE_POLL;
        daemon_ = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &Service::Access, this, MHD_OPTION_CONNECTION_LIMIT,
            static_cast<unsigned int>(limits_.maxWorkers + kLimitSlack),
            MHD_OPTION_CONNECTION_TIMEOUT, Seconds(limits_.keepAlive),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            std::max(kMinConnectionMemory, 4 * limits_.maxRequestHead),
            MHD_OPTION_NOTIFY_CONNECTION, &Service::Notify, this, MHD_OPTION_NOTIFY_COMPLETED,
            &Service::Completed, this, MHD_OPTION_URI_LOG_CALLBACK, &Service::UriSeen, this,
            MHD_OPTION_END);
        const bool started = daemon_ != nullptr;
        if (started) {
            running_ = true;
            // Beyond maxWorkers served at once, up to maxTurnedAway connections are told 503
            // at once, and any more closed.
            listener_.AcceptUntilStopped(
                [this](SocketHandle socket, const sockaddr* peer, std::size_t length) {
                    return HandOver(socket, peer, length);
                },
                TurnAway{TurnAwayAnswer(), limits_.maxTurnedAway,
                         std::chrono::duration_cast<std::chrono::milliseconds>(kTurnAwayLinger)});
            running_ = false;
            MHD_stop_daemon(daemon_);
            daemon_ = nullptr;
        }
        watchdog_.Stop();
        return started;
    }

    bool Running() const { return running_; }

    void Stop() { listener_.Stop(); }

  private:
    // Hands the connection to a worker while fewer than maxWorkers are served.
    bool HandOver(SocketHandle socket, const sockaddr* peer, std::size_t length) {
        if (!Admit(socket)) return false;
        // The library takes the socket, and closes it if it cannot serve it.
        if (MHD_add_connection(daemon_, static_cast<MHD_socket>(socket), peer,
                               static_cast<socklen_t>(length)) != MHD_YES) {
            Forget(socket);
        }
        return true;
    }

    // Counts the connection among those served, if there is room. A connection handed to the
    // library starts there a moment later, on its own thread; until then it is counted by its
    // socket. One that the library closes without starting leaves its socket counted until
    // the same number comes back from accept (POSIX hands out the lowest free descriptor).
    bool Admit(SocketHandle socket) {
        std::lock_guard<std::mutex> guard(admitMutex_);
        handedOver_.erase(socket);
        if (handedOver_.size() + started_ >= std::max<std::size_t>(1, limits_.maxWorkers)) {
            return false;
        }
        handedOver_.insert(socket);
        return true;
    }

    void Forget(SocketHandle socket) {
        std::lock_guard<std::mutex> guard(admitMutex_);
        handedOver_.erase(socket);
    }

    // ---- the library's callbacks

    static void Notify(void* cls, MHD_Connection* connection, void**,
                       MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<Service*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const SocketHandle socket = SocketOf(connection);
            {
                std::lock_guard<std::mutex> guard(self->admitMutex_);
                self->handedOver_.erase(socket);
                ++self->started_;
            }
            if (socket != kNoSocket) self->watchdog_.Awaiting(connection, socket);
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            self->watchdog_.Closed(connection);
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
        const SocketHandle socket = SocketOf(connection);
        if (socket != kNoSocket) self->watchdog_.Awaiting(connection, socket);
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
            // A body sent in chunks is counted as it comes, and the connection closed when it
            // passes the limit.
            incoming->body += *uploadSize;
            *uploadSize = 0;
            if (incoming->head + incoming->body > self->limits_.maxRequestHead) return MHD_NO;
            return MHD_YES;
        }
        self->watchdog_.Arrived(connection);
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

    // The head's sizes as the library has read them, against the limits.
    MHD_Result CheckHead(MHD_Connection* connection, Incoming& incoming, const char* method,
                         const char* version) {
        RequestHead head;
        head.line = std::strlen(method) + incoming.rawUri.size() + std::strlen(version) + 4;
        if (head.line <= kMaxRequestLine) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
            head.head = info != nullptr ? info->header_size : head.line;
            MHD_get_connection_values_n(
                connection, MHD_HEADER_KIND,
                [](void* longest, MHD_ValueKind, const char*, std::size_t keySize, const char*,
                   std::size_t valueSize) {
                    auto& most = *static_cast<std::size_t*>(longest);
                    most = std::max(most, keySize + valueSize + 4);
                    return MHD_YES;
                },
                &head.longest);
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                             MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (length != nullptr) head.announcedBody = std::strtoull(length, nullptr, 10);
        }
        incoming.head = head.head;
        const unsigned int refusal = HeadRefusal(head, limits_.maxRequestHead);
        return refusal != 0 ? Refuse(connection, refusal) : MHD_YES;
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
    Listener listener_;
    RequestWatchdog watchdog_;
    int port_ = 0;
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<bool> running_{false};

    // The connections served: handed to the library, and started there.
    std::mutex admitMutex_;
    std::unordered_set<SocketHandle> handedOver_;
    std::size_t started_ = 0;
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
