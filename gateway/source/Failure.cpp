// SPDX-License-Identifier: GPL-3.0-or-later
#include "Failure.h"

#include <cctype>

namespace quotelark::quoteserver {

namespace {

// Renders a failure as a full log line and as a shorter key under which repeats fall together.
// Digits leave the reason, so "timeout after 3000 ms" and "timeout after 2950 ms" share a key.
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
    // The search starts past "://" so its slashes do not end the host; with no path, the whole
    // address is kept.
    return address.substr(0, address.find_first_of("/?#", scheme + 3));
}

std::string StatusText(long status) { return status > 0 ? std::to_string(status) : "none"; }

}  // namespace

std::string SourceFailure::Line() const {
    return subject + " " + (address.empty() ? std::string("(not asked)") : address) + " status " +
           StatusText(status) + ": " + reason;
}

std::string SourceFailure::Kind() const {
    return SourceOf(address) + " status " + StatusText(status) + ": " + WithoutFigures(reason);
}

}  // namespace quotelark::quoteserver
