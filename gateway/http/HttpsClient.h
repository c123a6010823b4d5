// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one HTTPS client of the quote server's live mode, on libcurl: the only code that knows about
// cookies, request headers, time limits and body limits. Safe to use from several threads.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quotelark::quoteserver {

// A desktop browser's, as the public sources expect one.
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";

struct HttpsSettings {
    // The whole exchange, connection included; less when the caller's deadline comes sooner.
    std::chrono::milliseconds timeLimit{10000};
    // The connection alone, the name's look-up included: a network that drops what is sent to
    // it is given up on this soon.
    std::chrono::milliseconds connectLimit{3000};
    std::size_t maxBody = 4u << 20;  // a longer body is refused
    std::string userAgent = kBrowserUserAgent;
    // The certificates (PEM) of the only authorities whose servers are trusted, instead of the
    // system's; empty: the system's. Tests hand in the authority of their loopback servers.
    std::string authorities;
    // The clock what is left of a deadline is read on: the steady clock, which deadlines are
    // on. Tests hand in one that reads the deadline nearer than the steady clock does, as a
    // transfer that ends a little before the deadline by another reading of the clock.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

// How the lookup's deadline ended a request that did not complete.
enum class DeadlineEnd {
    None,      // it did not: the request ended otherwise, or there was no deadline
    NotAsked,  // it had come before the request: nothing was sent
    CutOff,    // the request was cut off at it
};

struct HttpAnswer {
    bool completed = false;  // an answer arrived whole (any status)
    long status = 0;         // the HTTP status; 0 when none arrived
    std::string body;
    std::string error;  // when not completed: why ("no answer within 10 s", ...)
    // Not completed because the network is not there: the name does not resolve, there is no
    // route, or no connection came about within the connect limit. (A refused connection is
    // one host's answer, not this.)
    bool unreachable = false;
    // Whether the deadline ended it. This, not another reading of the clock, tells the caller
    // that no time is left: the transfer's own timer may end it a little before the deadline
    // by the caller's clock.
    DeadlineEnd byDeadline = DeadlineEnd::None;
    bool OutOfTime() const { return byDeadline != DeadlineEnd::None; }
};

// Whether a failed transfer found no network, from libcurl's result code, the system's error
// number of the connection and whether a connection was made.
bool NoNetwork(int curlCode, long systemError, bool connected);

class HttpsClient {
  public:
    explicit HttpsClient(HttpsSettings settings = {});
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // GET with Accept: application/json. Cookies that answers set are kept and sent back;
    // redirects are not followed. The proxy comes from the environment (https_proxy, no_proxy and
    // the like), except for loopback addresses, which are always reached directly. The exchange
    // ends at the time limit or at the deadline, whichever comes first; with less than a
    // millisecond before the deadline nothing is asked. The answer says which of the two it was.
    HttpAnswer Get(const std::string& url, std::chrono::steady_clock::time_point deadline =
                                               std::chrono::steady_clock::time_point::max());
    // The same with these request headers too ("Name: value" each): a key some sources take
    // in a header rather than in the address.
    HttpAnswer Get(const std::string& url, std::chrono::steady_clock::time_point deadline,
                   const std::vector<std::string>& headers);

    // Drops every cookie kept so far.
    void ForgetCookies();

    // Text with every character but letters, digits and "-._~" written as %XX.
    static std::string Escape(const std::string& text);

  private:
    struct Shared;
    void* TakeHandle();
    void GiveBack(void* handle);

    HttpsSettings settings_;
    std::unique_ptr<Shared> shared_;
    std::mutex handlesMutex_;
    std::vector<void*> idleHandles_;  // easy handles kept with their open connections
};

}  // namespace quotelark::quoteserver
