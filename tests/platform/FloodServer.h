// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A server on 127.0.0.1 that answers one request with a head and then sends body bytes as fast
// as the connection takes them, up to a total, or until the client goes. It runs on a thread of
// its own with plain blocking sockets: its own buffers stay small and it never waits for the
// client's event loop.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "posix/BlockingSockets.h"

namespace quotelark::testing {

class FloodServer {
  public:
    enum class Framing { NoLength, Chunked, FalseLength };

    FloodServer(Framing framing, std::int64_t totalBytes) : framing_(framing), total_(totalBytes) {
        listener_ = ListenOnLoopback(4, port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FloodServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/flood"; }
    // Body bytes the client took before it went.
    std::int64_t Sent() const { return sent_; }

  private:
    void Serve() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
        switch (framing_) {
            case Framing::NoLength:
                head += "Connection: close\r\n";
                break;
            case Framing::Chunked:
                head += "Transfer-Encoding: chunked\r\n";
                break;
            case Framing::FalseLength:
                // Claims a body under the cap and then sends far more.
                head += "Content-Length: 1000000\r\n";
                break;
        }
        head += "\r\n";
        if (SendAll(client, head)) {
            const std::string block(64 * 1024, 'x');
            std::string chunk = block;
            if (framing_ == Framing::Chunked) chunk = "10000\r\n" + block + "\r\n";
            while (sent_ < total_ && SendAll(client, chunk))
                sent_ += static_cast<std::int64_t>(block.size());
        }
        ::close(client);
    }

    Framing framing_;
    std::int64_t total_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<std::int64_t> sent_{0};
    std::thread thread_;
};

}  // namespace quotelark::testing
