// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text as the gateway's pages write it: escaped for HTML, times in UTC. Lengths of time are
// written by DurationText (Text.h), for the pages and the log alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Text.h"

namespace quotelark::quoteserver {

// Text as HTML shows it: at most maxLength characters, markup characters escaped, control
// characters left out.
std::string EscapeHtml(std::string_view text, std::size_t maxLength);

// "2026-12-16 10:12:43 UTC"; "never" for 0.
std::string UtcText(std::int64_t seconds);

// The same without its seconds: "2026-12-16 10:12 UTC".
std::string UtcMinuteText(std::int64_t seconds);

}  // namespace quotelark::quoteserver
