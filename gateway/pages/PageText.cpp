// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageText.h"

#include <chrono>
#include <cstdio>

namespace quotelark::quoteserver {

// Turns text and Unix seconds into what the pages show. EscapeHtml cuts before it escapes, so no
// entity is split and the result can be longer than the limit: "<a>" cut at 2 gives "&lt;a".
// UtcMinuteText edits what UtcText wrote and so depends on its layout.
std::string EscapeHtml(std::string_view text, std::size_t maxLength) {
    std::string out;
    for (char c : text.substr(0, maxLength)) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Without the cast, bytes from 0x80 up would be negative where char is signed, and
                // UTF-8 letters would be dropped as control characters.
                if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
        }
    }
    return out;
}

std::string UtcText(std::int64_t seconds) {
    if (seconds == 0) return "never";
    using namespace std::chrono;
    const sys_seconds time{std::chrono::seconds{seconds}};
    // floor rounds down before 1970 too: -1 gives 1969-12-31 23:59:59.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string UtcMinuteText(std::int64_t seconds) {
    std::string text = UtcText(seconds);
    // The last colon stands before the seconds, so three characters from it are ":43". "never" has
    // no colon and stays whole.
    const std::size_t secondsAt = text.rfind(':');
    if (secondsAt != std::string::npos) text.erase(secondsAt, 3);
    return text;
}

}  // namespace quotelark::quoteserver
