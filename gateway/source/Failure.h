// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A source's failed exchange, as one record: the log prints it, the flood limiter counts it.
#include <functional>
#include <string>

namespace quotelark::quoteserver {

struct SourceFailure {
    std::string subject;  // what was asked for: a share ("GB:ABC"), or "search"
    std::string address;  // the address asked, its crumb hidden; empty when none was asked
    long status = 0;      // the HTTP status; 0 when there was none
    std::string reason;

    // "SUBJECT ADDRESS status STATUS: REASON", "(not asked)" for no address, "none" for no status.
    std::string Line() const;
    // What the limiter groups by: the address by its scheme and host (the source), the status,
    // and the reason without its figures (times, sizes, ports). The subject does not count.
    std::string Kind() const;
};

// Where a source reports a failed exchange.
using FailureLog = std::function<void(const SourceFailure& failure)>;

}  // namespace quotelark::quoteserver
