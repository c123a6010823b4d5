// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GatewayKeeper.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace quotelark {

namespace {

// Repeats transfers and share searches that failed because the local gateway is gone. A request
// first goes to the wrapped transfer or search; if it fails, Revived checks that the address is
// the gateway's, judges from the failure whether anything still listens, and starts the gateway,
// after which the request is made once more. The port is taken from the quote address at
// construction, and without one no start is attempted. Requests and searches through one keeper
// share its restart time and last failure, which limit restarts and quieten repeated warnings.
constexpr const char* kGatewayHost = "127.0.0.1";

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string PlaceText(int port) { return std::string(kGatewayHost) + ":" + std::to_string(port); }

const char* ModeText(GatewayMode mode) {
    return mode == GatewayMode::Simulated ? " (simulated prices)" : " (live prices)";
}

}  // namespace

std::optional<int> LocalGatewayPort(std::string_view address) {
    constexpr std::string_view kScheme = "http://";
    if (address.size() < kScheme.size() || Lower(address.substr(0, kScheme.size())) != kScheme) {
        return std::nullopt;
    }
    std::string_view authority = address.substr(kScheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    const std::size_t colon = authority.rfind(':');
    // With no colon, colon is npos and substr takes the whole authority as the host.
    const std::string host = Lower(authority.substr(0, colon));
    if (host != kGatewayHost && host != "localhost") return std::nullopt;
    if (colon == std::string_view::npos) return 80;
    const std::string_view digits = authority.substr(colon + 1);
    if (digits.empty()) return 80;
    // Five digits make at most 99999, so the sum below cannot overflow an int; the range test
    // after the loop does the rest. Leading zeros count towards the five.
    if (digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

GatewayKeeper::GatewayKeeper(Transfer& transfer, GatewayStarter& starter, Clock& clock,
                             Diagnostics& diagnostics, const std::string& quoteAddress,
                             GatewayMode mode)
    : transfer_(transfer),
      starter_(starter),
      clock_(clock),
      diagnostics_(diagnostics),
      port_(LocalGatewayPort(quoteAddress)),
      mode_(mode) {}

void GatewayKeeper::StartIfAbsent() {
    if (!port_) return;
    if (starter_.Listening(kGatewayHost, *port_)) {
        diagnostics_.Report(
            Subsystem::Transfer, Severity::Debug,
            "a quote server already listens at " + PlaceText(*port_) + "; it is used as it is");
        return;
    }
    Start();
}

// Needs port_ to be set; StartIfAbsent and Revived both return early without it.
bool GatewayKeeper::Start() {
    const GatewayStart start = starter_.Start(*port_, mode_);
    if (start.listening) {
        // Forgetting the old reason makes the next failure a warning again, even if it is the same
        // one.
        lastFailure_.clear();
        diagnostics_.Report(
            Subsystem::Transfer, Severity::Debug,
            "started the local quote gateway at " + PlaceText(*port_) + ModeText(mode_));
        return true;
    }
    // The same failure again (each minute while the program runs) is no news.
    const Severity severity = start.reason == lastFailure_ ? Severity::Debug : Severity::Warning;
    // Stored only after the comparison above; stored earlier, every failure would look like a
    // repeat.
    lastFailure_ = start.reason;
    diagnostics_.Report(Subsystem::Transfer, severity,
                        "the local quote gateway at " + PlaceText(*port_) +
                            " could not be started: " + start.reason);
    return false;
}

bool GatewayKeeper::Revived(const std::string& url, TransferFailure failure) {
    // An address the gateway does not serve gives an empty optional, which differs from the set
    // port_, so its failures never start anything.
    if (!port_ || LocalGatewayPort(url) != port_) return false;
    switch (failure) {
        case TransferFailure::Refused:
            break;  // nothing listens
        case TransferFailure::UnknownHost:
        case TransferFailure::ConnectionFailed:
        case TransferFailure::Cut:
            // It may have ended in the middle of the answer.
            if (starter_.Listening(kGatewayHost, *port_)) return false;
            break;
        default:
            return false;  // something answered, or no request was made
    }
    const double now = clock_.MonotonicSeconds();
    // The pause runs from the last attempt, whether it worked or not: after one at 100 s, a
    // failure at 159 s is returned as it is and one at 160 s may start the gateway. The first
    // start by StartIfAbsent does not count.
    if (lastRestart_ && now - *lastRestart_ < kRestartPauseSeconds) return false;
    // Set before Start, so that a request failing while the start is still waiting finds the pause
    // running and does not begin a second start.
    lastRestart_ = now;
    // Gone after it served is news; still failing to start is told by the start itself.
    diagnostics_.Report(
        Subsystem::Transfer, lastFailure_.empty() ? Severity::Warning : Severity::Debug,
        "nothing listens at " + PlaceText(*port_) + "; starting the local quote gateway again");
    return Start();
}

// Calls fetch at most twice, so it must be repeatable. The second answer is returned even if it
// failed too.
template <typename Answer, typename Fetch>
Answer GatewayKeeper::Kept(const std::string& url, Fetch fetch) {
    Answer answer = fetch();
    if (answer.Failed() && Revived(url, answer.failure)) answer = fetch();
    return answer;
}

TextAnswer GatewayKeeper::FetchText(const std::string& url) {
    return Kept<TextAnswer>(url, [&] { return transfer_.FetchText(url); });
}

ByteAnswer GatewayKeeper::FetchBytes(const std::string& url) {
    return Kept<ByteAnswer>(url, [&] { return transfer_.FetchBytes(url); });
}

KeptShareSearch::KeptShareSearch(ShareSearch& search, GatewayKeeper& keeper, std::string address)
    : search_(search), keeper_(keeper), address_(std::move(address)) {}

// Each Find and Cancel raises serial_, and an answer carrying an older serial is dropped. The text
// is copied into the callback because a retry needs it after this call may have returned.
void KeptShareSearch::Find(const std::string& text, Answer answer) {
    const unsigned long serial = ++serial_;
    search_.Find(text, [this, serial, text, answer = std::move(answer)](Result result) {
        if (serial != serial_) return;
        // The "/search" address is not fetched here; Revived only compares its host and port with
        // the gateway's.
        const bool revived = result.failure != TransferFailure::None &&
                             keeper_.Revived(address_ + "/search", result.failure);
        // A start waits for the gateway while the editor goes on: it may have asked anew or
        // closed meanwhile, and then this search's answer is no longer wanted.
        if (serial != serial_) return;
        if (revived) {
            // Passes the caller's answer on without this wrapper, so a second failure goes
            // straight to the caller and there is no third try.
            search_.Find(text, answer);
        } else {
            answer(std::move(result));
        }
    });
}

void KeptShareSearch::Cancel() {
    // Raised before the inner cancel, so an answer delivered during that call is already out of
    // date.
    ++serial_;
    search_.Cancel();
}

}  // namespace quotelark
