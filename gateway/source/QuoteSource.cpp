// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuoteSource.h"

namespace quotelark::quoteserver {

// Reads the system clock as whole days or whole seconds since 1970-01-01; rounding down to days
// makes the date change at midnight UTC.
std::int32_t UtcToday() {
    return static_cast<std::int32_t>(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())
            .time_since_epoch()
            .count());
}

std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace quotelark::quoteserver
