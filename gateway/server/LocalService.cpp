#include "LocalService.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quotelark::quoteserver {

namespace {

using Clock = std::chrono::steady_clock;

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Workers made as connections come, up to a limit, and kept for the next ones.
class GrowingPool : public httplib::TaskQueue {
  public:
    explicit GrowingPool(std::size_t maxWorkers)
        : maxWorkers_(std::max<std::size_t>(1, maxWorkers)) {}
    ~GrowingPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard<std::mutex> guard(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && workers_.size() < maxWorkers_) {
            workers_.emplace_back([this] { Work(); });
        }
        changed_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

  private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++idle_;
                changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                --idle_;
                if (jobs_.empty()) return;  // stopping, with nothing left to do
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    const std::size_t maxWorkers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// One connection, read through a buffer; every read of a request ends by the request's
// deadline and within its size.
class LimitedStream : public httplib::Stream {
  public:
    LimitedStream(socket_t sock, const ServiceLimits& limits) : sock_(sock), limits_(limits) {}

    // Waits for the next request to begin; false when the connection is idle too long or closed.
    bool AwaitRequest() {
        if (at_ < filled_) return Begin();
        if (!WaitFor(POLLIN, Clock::now() + limits_.keepAlive)) return false;
        return Begin();
    }

    bool is_readable() const override { return at_ < filled_ || WaitFor(POLLIN, deadline_); }
    bool is_writable() const override { return WaitFor(POLLOUT, Clock::now() + limits_.writeTime); }
    ssize_t read(char* ptr, std::size_t size) override {
        if (read_ >= limits_.maxRequestHead) return -1;
        size = std::min(size, limits_.maxRequestHead - read_);
        if (at_ == filled_) {
            if (!WaitFor(POLLIN, deadline_)) return -1;
            const ssize_t got = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
            if (got <= 0) return got;
            at_ = 0;
            filled_ = static_cast<std::size_t>(got);
        }
        const std::size_t n = std::min(size, filled_ - at_);
        std::copy_n(buffer_.data() + at_, n, ptr);
        at_ += n;
        read_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, std::size_t size) override {
        if (!is_writable()) return -1;
        return ::send(sock_, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    bool Begin() {
        deadline_ = Clock::now() + limits_.requestTime;
        read_ = 0;
        return true;
    }
    bool WaitFor(short events, Clock::time_point until) const {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{sock_, events, 0};
            const int ready =
                ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (ready > 0) return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
            if (ready < 0 && errno != EINTR) return false;
        }
    }
    template <typename Name>
    void Address(Name name, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ip.clear();
        port = -1;
        if (name(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        char text[64] = {};
        if (address.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    socket_t sock_;
    const ServiceLimits& limits_;
    Clock::time_point deadline_{};
    std::size_t read_ = 0;  // of the current request
    std::array<char, 4096> buffer_{};
    std::size_t at_ = 0, filled_ = 0;
};

}  // namespace

bool IsOwnHost(std::string_view host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    if (host.size() <= suffix.size() ||
        host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string_view name = host.substr(0, host.size() - suffix.size());
    return name == "127.0.0.1" || name == "[::1]" || SameText(name, "localhost");
}

LocalServer::LocalServer(ServiceLimits limits) : limits_(limits) {
    const std::size_t workers = limits_.maxWorkers;
    new_task_queue = [workers] { return new GrowingPool(workers); };
}

bool LocalServer::process_and_close_socket(socket_t sock) {
    // Headers and body go out in separate writes: without this, a client that keeps the
    // connection open waits for the delayed acknowledgement on every answer.
    int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    LimitedStream stream(sock, limits_);
    bool served = true;
    for (std::size_t left = keep_alive_max_count_; left > 0 && is_running(); --left) {
        if (!stream.AwaitRequest()) break;
        bool closed = false;
        served = process_request(stream, left == 1, closed, nullptr);
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace quotelark::quoteserver
