// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A quote server on 127.0.0.1 that answers at random, from a seed: good quote pages and charts,
// and the faults a hostile or broken server shows. It runs in a child process of its own, so
// that its threads and buffers never count in the memory or the open files of the process under
// test. Each connection has a thread; connections are kept open between answers unless the
// fault ends them.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "posix/BlockingSockets.h"

namespace quotelark::soak {

// Next casts a number from 0 to kFaults - 1 to this type, so the values must start at 0 and leave
// no gaps.
enum class Fault {
    Good,
    ResetMidBody,
    TruncatedBody,
    Garbage,
    ServerError,
    RedirectLoop,
    RedirectToFile,
    Slow,
    OversizedUnannounced,
    OversizedAnnounced,
    OversizedChunked,
};
// Must equal the number of enumerators above: if it is too small, the last faults are never drawn.
inline constexpr int kFaults = 11;

class FaultServer {
  public:
    // Bodies past this are oversized: the transfer under test has this cap.
    FaultServer(std::uint32_t seed, std::int64_t bodyCap, std::chrono::milliseconds slowest)
        : random_(seed), cap_(bodyCap), slowest_(slowest) {
        const int listener = testing::ListenOnLoopback(64, port_);
        child_ = ::fork();
        if (child_ == 0) {
            ::signal(SIGPIPE, SIG_IGN);
            Serve(listener);
            ::_exit(0);
        }
        ::close(listener);
    }
    ~FaultServer() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    void Serve(int listener) {
        for (;;) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // The detached thread may use this object freely, since Serve does not return and the
            // child ends only by being killed.
            std::thread([this, client] { Converse(client); }).detach();
        }
    }

    // Takes two numbers under one lock: draw, which sets sizes, prices and delays, and the one
    // that picks the fault. Which connection gets which pair depends on thread timing, even with
    // the same seed.
    Fault Next(std::uint64_t& draw) {
        std::lock_guard<std::mutex> lock(mutex_);
        draw = random_();
        // Half the answers are good, so that whole updates (page and chart) run too.
        const auto pick = random_() % (2 * kFaults);
        // Picks run from 0 to 21. Those from 11 up are Good and so is 0, which makes 12 in 22;
        // each other fault has 1 in 22.
        return pick >= kFaults ? Fault::Good : static_cast<Fault>(pick);
    }

    // Answers requests on one connection until a fault or the client ends it.
    void Converse(int client) {
        // Holds bytes beyond the current request, so a second one that arrived with it is answered
        // next.
        std::string pending;
        char buffer[4096];
        for (;;) {
            std::size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ::close(client);
                    return;
                }
                pending.append(buffer, static_cast<std::size_t>(got));
            }
            const std::string request = pending.substr(0, end);
            pending.erase(0, end + 4);
            // Skips the four characters of "GET " and stops at the next space: in "GET /a
            // HTTP/1.1" that space is at 6, so two characters, "/a", are taken.
            const std::string target = request.substr(4, request.find(' ', 4) - 4);
            if (!Answer(client, target)) {
                ::close(client);
                return;
            }
        }
    }

    // Each header passed in must bring its own CR LF; the one added here is the blank line that
    // ends the head.
    static std::string Head(const std::string& status, const std::string& headers) {
        return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n";
    }
    static std::string Whole(const std::string& body, const std::string& status = "200 OK",
                             const std::string& headers = {}) {
        return Head(status, "Content-Length: " + std::to_string(body.size()) + "\r\n" + headers) +
               body;
    }
    static std::string GoodBody(const std::string& target, std::uint64_t draw) {
        if (target.find("chrtsrv") != std::string::npos) {
            // The six-byte signature is followed by 200 to 4199 copies of one byte.
            return "GIF89a" + std::string(200 + draw % 4000, static_cast<char>(draw));
        }
        // Adding 10 keeps two decimals: a draw of 1234567 gives 567 and 37 + 10, so "567.47".
        const std::string price =
            std::to_string(draw % 1000) + "." + std::to_string(draw % 90 + 10);
        return "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP>Share</TD></TR>\r\n<TR><TD NOWRAP>Last</TD>"
               "\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" +
               price + "</B></FONT></TD></TR>" + std::string(draw % 3000, ' ');
    }

    // False when the connection is to end.
    bool Answer(int client, const std::string& target) {
        std::uint64_t draw = 0;
        const Fault fault = Next(draw);
        const std::string good = GoodBody(target, draw);
        switch (fault) {
            case Fault::Good:
                return testing::SendAll(client, Whole(good));
            case Fault::ResetMidBody: {
                testing::SendAll(
                    client, Head("200 OK",
                                 "Content-Length: " + std::to_string(good.size() + 5000) + "\r\n") +
                                good);
                linger abrupt{1, 0};  // closing now sends a reset
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
                return false;
            }
            case Fault::TruncatedBody:
                testing::SendAll(
                    client,
                    Head("200 OK", "Content-Length: " + std::to_string(good.size()) + "\r\n") +
                        good.substr(0, good.size() / 2));
                return false;
            case Fault::Garbage: {
                std::string junk(64 + draw % 2000, '\0');
                std::mt19937_64 bytes(draw);
                for (char& c : junk) c = static_cast<char>(bytes());
                testing::SendAll(client, junk);
                return false;
            }
            case Fault::ServerError:
                return testing::SendAll(
                    client, Whole("<html>Internal error</html>", "500 Internal Server Error"));
            case Fault::RedirectLoop:
                return testing::SendAll(
                    client, Whole("moved", "302 Found", "Location: " + target + "\r\n"));
            case Fault::RedirectToFile:
                return testing::SendAll(
                    client, Whole("moved", "302 Found", "Location: file:///etc/passwd\r\n"));
            case Fault::Slow: {
                // Some slow answers come within the time limit, some after it.
                const auto wait = std::chrono::milliseconds(draw % (slowest_.count() + 1));
                testing::SendAll(
                    client,
                    Head("200 OK", "Content-Length: " + std::to_string(good.size()) + "\r\n"));
                std::this_thread::sleep_for(wait);
                return testing::SendAll(client, good);
            }
            case Fault::OversizedUnannounced:
                testing::SendAll(client, Head("200 OK", "Connection: close\r\n"));
                Flood(client, false);
                return false;
            case Fault::OversizedAnnounced:
                testing::SendAll(
                    client, Head("200 OK", "Content-Length: " + std::to_string(cap_ * 4) + "\r\n"));
                Flood(client, false);
                return false;
            case Fault::OversizedChunked:
                testing::SendAll(client, Head("200 OK", "Transfer-Encoding: chunked\r\n"));
                Flood(client, true);
                return false;
        }
        return false;
    }

    // Sends four times the cap, or until the client has gone.
    void Flood(int client, bool chunked) {
        const std::string block(16 * 1024, 'x');
        const std::string chunk = chunked ? "4000\r\n" + block + "\r\n" : block;
        for (std::int64_t sent = 0; sent < cap_ * 4;
             sent += static_cast<std::int64_t>(block.size())) {
            if (!testing::SendAll(client, chunk)) return;
        }
    }

    std::mutex mutex_;
    std::mt19937_64 random_;
    std::int64_t cap_;
    std::chrono::milliseconds slowest_;
    int port_ = 0;
    pid_t child_ = -1;
};

}  // namespace quotelark::soak
