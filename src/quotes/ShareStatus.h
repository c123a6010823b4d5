// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "quotes/AlertNotices.h"
#include "quotes/QuotePage.h"

namespace quotelark {

// Where a share's update stands, as its tray icon tells it.
enum class StatusKind {
    Offline,       // not connected: "Waiting for Connection!"
    Downloading,   // fetching the quote page: "Downloading Share Data"
    GettingChart,  // the price is cut, the chart is on its way: "Getting Share Price Graph"
    NotFound,      // the answer is no quote page: "Last Update:  Error ... Not Found"
    NoPrice,       // a quote page without a price: "Last Update:  Cannot find share value"
    Price,         // a complete update: "price - (code) - Updated hh:mm"
};

// Who answered for the quote page, where whatever fetched it says so.
struct QuoteOrigin {
    std::string source;  // the source's name for people; "" when not known
    // When the source was asked for this quote, and answered it: seconds since 1970-01-01 UTC.
    std::optional<std::int64_t> askedAt;

    bool operator==(const QuoteOrigin&) const = default;
};

// One change of a share's tray icon: what the update has come to, the pictures to show it with,
// and for a complete update what it found.
struct ShareStatus {
    StatusKind kind = StatusKind::Offline;
    // The icon files taken into the status picture before the tip changes, in this order: each
    // one that loads replaces the picture before it, so the last that loads is shown. None: the
    // status picture stays as it is, whichever share it was loaded for.
    std::vector<std::string> pictures;

    // A complete update's (kind Price); empty for the others.
    std::string price;      // as cut from the page
    std::string shareCode;  // field 0 of the entry
    TimeOfDay updatedAt;
    std::string timeSeparator;       // the user's, between the hours and the minutes
    Alert alert = Alert::None;       // the alert its picture shows
    std::optional<DayMove> dayMove;  // nothing: not known
    QuoteOrigin origin;
};

// The steps of an update that say nothing of its price.
bool IsProgress(StatusKind kind);

// The tip of a status, whole: the tray's record cuts it to its field.
std::string StatusTip(const ShareStatus& status);

// A text as a label or a tooltip shows it: without control characters, and without blanks and
// tabs at either end.
std::string PrintableText(std::string_view text);

// The header fields in which the gateway names the origin of a quote page.
inline constexpr std::string_view kSourceField = "X-Quotelark-Source";
inline constexpr std::string_view kAskedField = "X-Quotelark-Asked";

// The origin as those fields name it: the source's name, control characters taken out and blanks
// at either end too, and the time it was asked, whole seconds since 1970 UTC (a field that is
// anything else, or none, gives no time).
QuoteOrigin OriginOf(std::string_view sourceField, std::string_view askedField);

}  // namespace quotelark
