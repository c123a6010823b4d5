// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/ShareStatus.h"

#include <charconv>
#include <utility>

#include "quotes/PriceRules.h"

namespace quotelark {

// Turns the state of a share's update into the text of its tray tip, and the gateway's header
// fields into the origin of a quote. The steps without a price have fixed tips in a table, while a
// complete update's tip is built from the price, code and time in the status. Both header fields
// pass through PrintableText before they are used.
bool IsProgress(StatusKind kind) {
    return kind == StatusKind::Downloading || kind == StatusKind::GettingChart;
}

std::string StatusTip(const ShareStatus& status) {
    // The steps' own tips: only a price's says more.
    static constexpr std::pair<StatusKind, std::string_view> kStepTips[] = {
        {StatusKind::Offline, "Waiting for Connection!"},
        {StatusKind::Downloading, "Downloading Share Data"},
        {StatusKind::GettingChart, "Getting Share Price Graph"},
        {StatusKind::NotFound, "Last Update:  Error ... Not Found"},
        {StatusKind::NoPrice, "Last Update:  Cannot find share value"},
    };
    for (const auto& [kind, tip] : kStepTips)
        if (kind == status.kind) return std::string(tip);
    // Price is the one kind without a row above; a new kind added without one would also end here
    // and be tipped as a price.
    return UpdatedTip(status.price, status.shareCode, status.updatedAt, status.timeSeparator);
}

std::string PrintableText(std::string_view text) {
    std::string printable;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 on would compare below 0x20 and UTF-8 letters
        // would be lost.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) printable.push_back(c);
    }
    const auto first = printable.find_first_not_of(" \t");
    // Nothing but blanks is left: substr would throw on npos.
    if (first == std::string::npos) return {};
    return printable.substr(first, printable.find_last_not_of(" \t") - first + 1);
}

QuoteOrigin OriginOf(std::string_view sourceField, std::string_view askedField) {
    QuoteOrigin origin;
    origin.source = PrintableText(sourceField);
    const std::string asked = PrintableText(askedField);
    std::int64_t seconds = 0;
    const char* end = asked.data() + asked.size();
    const auto [stop, error] = std::from_chars(asked.data(), end, seconds);
    // The whole field must be digits: "12x" parses as 12 but stops before the end, and a number
    // too large for 64 bits sets error.
    if (!asked.empty() && asked.front() != '-' && error == std::errc() && stop == end)
        origin.askedAt = seconds;
    return origin;
}

}  // namespace quotelark
