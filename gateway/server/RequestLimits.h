// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The limits on a request as it comes in: its head's sizes, and the deadline by which it must
// have arrived whole, kept by a watchdog that cuts off the connections that miss it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "Listener.h"

namespace quotelark::quoteserver {

// A request line or a header line longer than this is refused, as by the common servers.
inline constexpr std::size_t kMaxRequestLine = 8 * 1024;

// The sizes of a request's head as it has come in.
struct RequestHead {
    std::size_t line = 0;                             // the request line
    std::size_t head = 0;                             // request line and headers
    std::size_t longest = 0;                          // the longest header line
    std::optional<unsigned long long> announcedBody;  // Content-Length, when it has one
};

// The status with which a request of this head is refused (414 for its request line, 400 for a
// header line, the head or an announced body too large), or 0 when it may come in.
// maxRequestHead bounds the head and any body together.
unsigned int HeadRefusal(const RequestHead& head, std::size_t maxRequestHead);

// Each connection awaiting a request must have it whole by its deadline; one that has not is
// cut off (its socket stays its owner's, which closes it). Connections are known by a key of
// their owner's, and the watchdog runs on a thread of its own between Start and Stop.
class RequestWatchdog {
  public:
    explicit RequestWatchdog(std::chrono::milliseconds requestTime);
    ~RequestWatchdog();
    RequestWatchdog(const RequestWatchdog&) = delete;
    RequestWatchdog& operator=(const RequestWatchdog&) = delete;

    void Start();
    // Ends the watchdog's thread; Start may begin it again.
    void Stop();

    // A request is awaited on the connection from now on.
    void Awaiting(const void* connection, SocketHandle socket);
    // The awaited request has arrived whole: it is answered without a deadline.
    void Arrived(const void* connection);
    // The connection has ended.
    void Closed(const void* connection);

  private:
    using Clock = std::chrono::steady_clock;
    struct Watched {
        SocketHandle socket;
        Clock::time_point deadline;  // max while a request is answered
    };

    void Watch();

    const std::chrono::milliseconds requestTime_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<const void*, Watched> watched_;
    Clock::time_point wakes_ = Clock::time_point::max();
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quotelark::quoteserver
