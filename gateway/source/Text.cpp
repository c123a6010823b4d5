// SPDX-License-Identifier: GPL-3.0-or-later
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace quotelark::quoteserver {

// Calendar arithmetic and text formatting, each function working from its arguments alone.
// Division rounds down so that times before 1970 fall on the right day: -1 / 86400 truncates to 0
// with remainder -1, and becomes -1. SignedChange builds on FormatPrice, so both round alike.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Day 0 gives 3, Thursday. The second + 7 mends the negative remainder: day -4 gives -1, then 6,
// Sunday.
int WeekdayOf(std::int64_t day) { return static_cast<int>(((day + 3) % 7 + 7) % 7); }

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameButCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads b as far as a goes.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string DurationText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[48];
    if (seconds < 120) {
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
    } else if (seconds < 3600) {
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(seconds / 60));
    } else {
        // 11100 s is 185 min, and 185 % 60 leaves 5: "3 h 05 min".
        std::snprintf(text, sizeof text, "%lld h %02lld min",
                      static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    }
    return text;
}

std::string FormatPrice(double price, int decimals) {
    if (decimals < 0) decimals = 2;
    char text[400];  // the largest double has 309 digits
    std::snprintf(text, sizeof text, "%.*f", decimals, price);
    return text;
}

std::string SignedChange(double change, int decimals) {
    std::string text = FormatPrice(std::abs(change), decimals);
    // Judged on the rounded text: -0.004 at two decimals is "0.00" and gets no minus.
    if (text.find_first_not_of("0.") == std::string::npos) return text;  // no change
    return (change < 0 ? "-" : "+") + text;
}

}  // namespace quotelark::quoteserver
