// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpsClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace quotelark::quoteserver {

namespace {

// Runs blocking GET requests on libcurl and turns each outcome into an HttpAnswer. Get works out
// the time limit, takes an easy handle from the idle pool or makes one, sets this call's options,
// performs the transfer and gives the handle back, so that a later call can reuse its open
// connection. Two locks are at work: handlesMutex_ guards the pool, and the one in Shared guards
// the cookie jar that the handles are attached to. The pool's lock is not held during a transfer,
// so threads can run requests side by side, each on its own handle.
struct Body {
    std::string text;
    std::size_t limit = 0;
    bool overLimit = false;
};

// libcurl hands over the body piece by piece, already decompressed, so the limit counts decoded
// bytes. A piece that would pass the limit is dropped whole; a body of exactly the limit still
// fits.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t length = size * count;
    if (body->text.size() + length > body->limit) {
        body->overLimit = true;
        return 0;  // ends the transfer with a write error
    }
    body->text.append(data, length);
    return length;
}

// The environment's no-proxy list with the loopback names added.
std::string NoProxyList() {
    std::string list;
    // The lower-case name wins, and an empty value counts as unset, so the next name is tried.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            list = value;
            break;
        }
    }
    // libcurl takes a star as "every host" only when it is the whole list, so nothing may be
    // appended to it.
    if (list == "*") return list;
    if (!list.empty()) list += ",";
    return list + "127.0.0.1,localhost,::1";
}

// 10000 ms reads "10 s", while 2750 ms stays "2750 ms" so that no part of a second is lost.
std::string DurationText(std::chrono::milliseconds limit) {
    const long long ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Escape is static and may run before any client exists, so both it and the constructor come
// through here. Threads that arrive together wait until the first has finished the set-up.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool NoNetwork(int curlCode, long systemError, bool connected) {
    switch (curlCode) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return true;
        case CURLE_COULDNT_CONNECT:
            return systemError == ENETUNREACH || systemError == EHOSTUNREACH ||
                   systemError == ENETDOWN;
        case CURLE_OPERATION_TIMEDOUT:
            // A timeout after the connection was made is a slow host, not a missing network.
            return !connected;
        default:
            return false;
    }
}

// The cookie jar shared by every handle, with its lock.
struct HttpsClient::Shared {
    CURLSH* share = nullptr;
    std::mutex lock;
    Shared() {
        share = curl_share_init();
        // Only cookies are shared; open connections stay with the handle that made them.
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        // curl_share_setopt is variadic, so the plus sign is needed to turn the lambda into the
        // plain function pointer libcurl reads.
        curl_share_setopt(
            share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data, curl_lock_access, void* user) {
                static_cast<Shared*>(user)->lock.lock();
            });
        curl_share_setopt(
            share, CURLSHOPT_UNLOCKFUNC,
            +[](CURL*, curl_lock_data, void* user) { static_cast<Shared*>(user)->lock.unlock(); });
    }
    ~Shared() { curl_share_cleanup(share); }
};

// The comma expression makes libcurl's global set-up run before Shared's constructor calls
// curl_share_init.
HttpsClient::HttpsClient(HttpsSettings settings)
    : settings_(std::move(settings)), shared_((InitCurlOnce(), std::make_unique<Shared>())) {}

// The handles go first: shared_ is destroyed after this body, and libcurl does not free a share
// that handles are still attached to. Only idle handles are cleaned up here, so no request may
// still be running.
HttpsClient::~HttpsClient() {
    for (void* handle : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(handle));
}

// Gives the handle returned last, or a new one when none is idle; null when libcurl cannot make
// one. The options set here are set once and stay on the handle through all its later uses.
void* HttpsClient::TakeHandle() {
    {
        std::lock_guard<std::mutex> guard(handlesMutex_);
        if (!idleHandles_.empty()) {
            void* handle = idleHandles_.back();
            idleHandles_.pop_back();
            return handle;
        }
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return nullptr;
    curl_easy_setopt(curl, CURLOPT_SHARE, shared_->share);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // the cookie engine, no file
    if (!settings_.authorities.empty()) {
        curl_blob authorities{settings_.authorities.data(), settings_.authorities.size(),
                              CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &authorities);
        // Nor the system's folder of them.
        curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    return curl;
}

void HttpsClient::GiveBack(void* handle) {
    std::lock_guard<std::mutex> guard(handlesMutex_);
    idleHandles_.push_back(handle);
}

HttpAnswer HttpsClient::Get(const std::string& url,
                            std::chrono::steady_clock::time_point deadline) {
    return Get(url, deadline, {});
}

HttpAnswer HttpsClient::Get(const std::string& url, std::chrono::steady_clock::time_point deadline,
                            const std::vector<std::string>& extraHeaders) {
    HttpAnswer answer;
    // What is left before the deadline, by one reading of the clock, in whole milliseconds
    // rounded down so that the transfer ends by the deadline; libcurl takes a limit of 0 as
    // none, so less than a millisecond left is none left.
    std::chrono::milliseconds limit = settings_.timeLimit;
    bool limitedByDeadline = false;
    if (deadline != std::chrono::steady_clock::time_point::max()) {
        const auto left =
            std::chrono::floor<std::chrono::milliseconds>(deadline - settings_.clock());
        if (left <= std::chrono::milliseconds::zero()) {
            answer.error = "not asked: the lookup's time budget is spent";
            answer.byDeadline = DeadlineEnd::NotAsked;
            return answer;
        }
        // With a limit of 10000 ms and 2750.9 ms left, the transfer gets 2750 ms and a timeout can
        // be put down to the deadline. When both are equal, the client's own limit counts as the
        // cause.
        if (left < limit) {
            limit = left;
            limitedByDeadline = true;
        }
    }
    CURL* curl = static_cast<CURL*>(TakeHandle());
    if (curl == nullptr) {
        answer.error = "libcurl could not start a transfer";
        return answer;
    }
    Body body;
    body.limit = settings_.maxBody;
    char errorText[CURL_ERROR_SIZE] = "";
    const std::string noProxy = NoProxyList();
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    for (const std::string& header : extraHeaders)
        headers = curl_slist_append(headers, header.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect therefore comes back as a completed answer with its 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl does not copy this list, so it must live until the transfer is over.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    // With 2000 ms left and a connect limit of 3000 ms this gives 2000, equal to the whole limit,
    // which the check after the transfer relies on.
    const std::chrono::milliseconds connectLimit = std::min(limit, settings_.connectLimit);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectLimit.count()));
    // Keeps libcurl from using signals for its timeouts, which does not go with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // This option overrides the environment's list, which is why NoProxyList carries those entries
    // over.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    // Refuses a body whose announced length is too great; Collect catches one that announces no
    // length or grows when decompressed.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBody));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Called once a connection is there (made or kept from before), just before the request.
    bool connected = false;
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &connected);
    curl_easy_setopt(
        curl, CURLOPT_PREREQFUNCTION, +[](void* user, char*, char*, int, int) -> int {
            *static_cast<bool*>(user) = true;
            return CURL_PREREQFUNC_OK;
        });

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    long systemError = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &systemError);
    if (code != CURLE_OK) answer.unreachable = NoNetwork(code, systemError, connected);
    // Out of time at the limit that was the deadline's: the whole exchange's, or before a
    // connection the connect limit, when it was no shorter.
    if (code == CURLE_OPERATION_TIMEDOUT && limitedByDeadline &&
        (connected || connectLimit == limit)) {
        answer.byDeadline = DeadlineEnd::CutOff;
    }
    if (code == CURLE_OK) {
        answer.completed = true;
        answer.body = std::move(body.text);
    } else if (body.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        // Tested ahead of the general case, as a stop by Collect would otherwise read as a mere
        // write error. The shift gives whole MiB: 4194304 bytes make 4.
        answer.error = "body over " + std::to_string(settings_.maxBody >> 20) + " MiB refused";
    } else if (code == CURLE_OPERATION_TIMEDOUT && answer.unreachable) {
        answer.error = "no network: no connection within " + DurationText(connectLimit);
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        answer.error = "no answer within " + DurationText(limit) +
                       (limitedByDeadline ? ", what was left of the lookup's time budget" : "");
    } else {
        answer.error = (answer.unreachable ? "no network: " : "") +
                       std::string(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    }

    // The handle goes back with its connection but without this call's pointers.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, nullptr);
    curl_slist_free_all(headers);
    GiveBack(curl);
    return answer;
}

// Any one handle will do, since the jar it clears is the shared one.
void HttpsClient::ForgetCookies() {
    CURL* curl = static_cast<CURL*>(TakeHandle());
    if (curl == nullptr) return;
    curl_easy_setopt(curl, CURLOPT_COOKIELIST, "ALL");
    GiveBack(curl);
}

std::string HttpsClient::Escape(const std::string& text) {
    InitCurlOnce();
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    if (escaped == nullptr) return {};
    std::string result = escaped;
    // The text was allocated by libcurl, so it is copied first and then released with libcurl's
    // own function.
    curl_free(escaped);
    return result;
}

}  // namespace quotelark::quoteserver
