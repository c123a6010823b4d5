// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestLimits.h"

#include <algorithm>

namespace quotelark::quoteserver {

// Judges a request by the sizes of its head, and shuts down connections whose request is late.
// Callers' threads set, lift and drop deadlines in a map, while Watch sleeps on its own thread
// until the earliest of them. The mutex guards the map, wakes_ and stopping_, which both sides
// use.
unsigned int HeadRefusal(const RequestHead& head, std::size_t maxRequestHead) {
    if (head.line > kMaxRequestLine) return 414;
    if (head.longest > kMaxRequestLine || head.head > maxRequestHead) return 400;
    // A body announced too large is refused before it comes.
    if (head.announcedBody && *head.announcedBody > maxRequestHead - head.head) return 400;
    return 0;
}

RequestWatchdog::RequestWatchdog(std::chrono::milliseconds requestTime)
    : requestTime_(requestTime) {}

RequestWatchdog::~RequestWatchdog() { Stop(); }

void RequestWatchdog::Start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { Watch(); });
}

void RequestWatchdog::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Set under the mutex, so that Watch cannot miss it between testing the flag and going to
        // sleep.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RequestWatchdog::Awaiting(const void* connection, SocketHandle socket) {
    const auto deadline = Clock::now() + requestTime_;
    bool sooner = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto [entry, added] = watched_.try_emplace(connection, Watched{socket, deadline});
        if (!added) entry->second = Watched{socket, deadline};
        // Watch is woken only when it would otherwise sleep past this deadline.
        sooner = deadline < wakes_;
    }
    if (sooner) changed_.notify_one();
}

void RequestWatchdog::Arrived(const void* connection) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto entry = watched_.find(connection);
    // No wake is needed: Watch at worst wakes at the old time and finds nothing due.
    if (entry != watched_.end()) entry->second.deadline = Clock::time_point::max();
}

void RequestWatchdog::Closed(const void* connection) {
    std::lock_guard<std::mutex> guard(mutex_);
    // This has to come before the socket is closed, or Watch could shut down a new connection
    // given the same descriptor.
    watched_.erase(connection);
}

void RequestWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const auto now = Clock::now();
        auto next = Clock::time_point::max();
        for (auto& [connection, entry] : watched_) {
            if (entry.deadline <= now) {
                CutOff(entry.socket);
                // Keeps a late connection from being cut off again on each round until its owner
                // reports it closed.
                entry.deadline = Clock::time_point::max();
            } else {
                next = std::min(next, entry.deadline);
            }
        }
        wakes_ = next;
        if (next == Clock::time_point::max()) {
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, next);
        }
    }
}

}  // namespace quotelark::quoteserver
