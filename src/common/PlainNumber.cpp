// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/PlainNumber.h"

#include <charconv>
#include <cmath>

namespace quotelark {

// Turns text into a finite double only if all of it, apart from surrounding spaces and tabs, is
// one number; otherwise gives nullopt.
std::optional<double> PlainNumber(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return std::nullopt;
    const std::size_t end = text.find_last_not_of(" \t") + 1;
    std::string_view number = text.substr(begin, end - begin);
    if (number.front() == '+') {
        // from_chars reads no plus sign; after one, no other sign may follow.
        number.remove_prefix(1);
        if (number.empty() || number.front() == '-') return std::nullopt;
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // "12x" parses as 12 but stops at the x, so it is refused. from_chars also accepts "inf" and
    // "nan", hence the isfinite test.
    if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace quotelark
