#include "LogFlood.h"

#include <cctype>

namespace quotelark::quoteserver {

namespace {

std::string WithoutFigures(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) out.push_back(c);
    }
    return out;
}

// "https://host:port/path?query" gives "https://host:port"; anything else stays as it is.
std::string SourceOf(const std::string& address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) return address;
    return address.substr(0, address.find_first_of("/?#", scheme + 3));
}

}  // namespace

std::string FailureKind(const std::string& line) {
    const std::size_t firstSpace = line.find(' ');
    const std::size_t status = line.find(" status ");
    if (firstSpace == std::string::npos || status == std::string::npos || status <= firstSpace) {
        return WithoutFigures(line);
    }
    const std::string address = line.substr(firstSpace + 1, status - firstSpace - 1);
    const std::size_t colon = line.find(": ", status);
    const std::string statusText =
        line.substr(status, colon == std::string::npos ? std::string::npos : colon - status);
    const std::string reason = colon == std::string::npos ? "" : line.substr(colon);
    return SourceOf(address) + statusText + WithoutFigures(reason);
}

LogFloodLimiter::LogFloodLimiter(FailureLog out, MonotonicClock clock, std::chrono::seconds window)
    : out_(std::move(out)), clock_(std::move(clock)), window_(window) {}

void LogFloodLimiter::Forget(std::chrono::steady_clock::time_point now) {
    std::erase_if(kinds_, [&](const auto& entry) {
        return entry.second.heldBack == 0 && now - entry.second.writtenAt >= window_;
    });
}

void LogFloodLimiter::Log(const std::string& line) {
    const std::string kind = FailureKind(line);
    long heldBack = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto now = clock_();
        auto found = kinds_.find(kind);
        if (found != kinds_.end() && now - found->second.writtenAt < window_) {
            ++found->second.heldBack;
            return;
        }
        if (found != kinds_.end()) heldBack = found->second.heldBack;
        if (found == kinds_.end() && kinds_.size() >= kMaxKinds) Forget(now);
        kinds_[kind] = Kind{now, 0};
    }
    if (heldBack == 0) {
        out_(line);
    } else {
        out_(line + " [" + std::to_string(heldBack) + " more like it held back]");
    }
}

}  // namespace quotelark::quoteserver
