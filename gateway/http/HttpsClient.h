#pragma once
// The one HTTPS client of the quote server's live mode, on libcurl: the only code that knows about
// cookies, request headers, time limits and body limits. Safe to use from several threads.
#include <chrono>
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
    // ends at the time limit or at the deadline, whichever comes first; at or after the deadline
    // nothing is asked.
    HttpAnswer Get(const std::string& url, std::chrono::steady_clock::time_point deadline =
                                               std::chrono::steady_clock::time_point::max());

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
